#include "host/placeservices.h"

#include "platform/appkit/datafiles.h"
#include "platform/places/gazetteer.h"
#include "platform/places/gazetteerplacesource.h"
#include "platform/places/nominatimplacesource.h"
#include "platform/services/preferencestore.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QUrl>

namespace host {

std::shared_ptr<places::Gazetteer> makeGazetteer()
{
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
    const QUrl serviceUrl(preferences.string(QStringLiteral("places/search_url")).value_or(QString()).trimmed());
    if (serviceUrl.isValid() && (serviceUrl.scheme() == u"https" || serviceUrl.scheme() == u"http")) {
        auto *network = new QNetworkAccessManager(owner);
        online = std::make_shared<places::NominatimPlaceSource>(serviceUrl, userAgent(), network);
    } else if (!serviceUrl.isEmpty()) {
        qWarning("places/search_url is not an http or https address; place search stays offline");
    }
    return std::make_shared<places::GazetteerPlaceSource>(std::move(gazetteer), std::move(online));
}

} // namespace host
