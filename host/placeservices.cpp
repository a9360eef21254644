/*
 * Builds the place lookup that map search runs on, from a local gazetteer and, when a usable
 * address is configured, a Nominatim client. makePlaceSource picks the address, prepares the
 * network client for it and hands both sources to one GazetteerPlaceSource, which callers use
 * through the PlaceSource interface. The owner passed in must outlive the returned source's use of
 * the network, because it owns the network manager.
 */
#include "host/placeservices.h"

#include "platform/appkit/datafiles.h"
#include "platform/places/gazetteer.h"
#include "platform/places/gazetteerplacesource.h"
#include "platform/places/nominatimplacesource.h"
#include "platform/services/preferencestore.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QUrl>

namespace host {

std::shared_ptr<places::Gazetteer> makeGazetteer()
{
    // dataFilePath gives an empty path when the file is not found; the gazetteer is still created
    // with it.
    return std::make_shared<places::Gazetteer>(appkit::dataFilePath(QStringLiteral("gazetteer.bin")));
}

QString userAgent()
{
    return QStringLiteral("Roamwell/" ROAMWELL_VERSION " (desktop trip organiser)");
}

std::shared_ptr<places::PlaceSource> makePlaceSource(std::shared_ptr<const places::Gazetteer> gazetteer,
                                                     const platform::PreferenceStore &preferences, QObject *owner)
{
    std::shared_ptr<places::PlaceSource> online;
    // The development server's place search (scripts/run, end-to-end tests) stands in for the
    // setting without touching the user's preferences; it is trusted through the same certificate
    // as the development API server.
    const QString developmentUrl = qEnvironmentVariable("ROAMWELL_PLACES_URL");
    // Trimming makes a setting of spaces count as empty, so it means offline without the warning
    // below.
    const QUrl serviceUrl((developmentUrl.isEmpty()
                               ? preferences.string(QStringLiteral("places/search_url")).value_or(QString())
                               : developmentUrl)
                              .trimmed());
    if (serviceUrl.isValid() && (serviceUrl.scheme() == u"https" || serviceUrl.scheme() == u"http")) {
        auto *network = new QNetworkAccessManager(owner);
        auto source = std::make_shared<places::NominatimPlaceSource>(serviceUrl, userAgent(), network);
        const QString caCertPath = qEnvironmentVariable("ROAMWELL_CA_CERT");
        if (!caCertPath.isEmpty()) {
            // The extra certificates are added to the default set, so servers with ordinary
            // certificates are still accepted.
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.addCaCertificates(QSslCertificate::fromPath(caCertPath, QSsl::Pem));
            source->setSslConfiguration(ssl);
        }
        online = std::move(source);
    } else if (!serviceUrl.isEmpty()) {
        qWarning("places/search_url is not an http or https address; place search stays offline");
    }
    // online is null here unless an http or https address was found.
    return std::make_shared<places::GazetteerPlaceSource>(std::move(gazetteer), std::move(online));
}

} // namespace host
