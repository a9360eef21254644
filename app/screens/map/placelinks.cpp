/*
 * Builds maps links by putting a query on a base address, which webBase() takes from the
 * preferences when a usable one is set there. The base comes back without query or fragment, ready
 * for placeUrl() and directionsUrl() to add their own.
 */
#include "app/screens/map/placelinks.h"

#include "app/core/numbertext.h"
#include "app/mapsearch.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/preferencestore.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPlaceLinks, "roamwell.map")

QString position(const MapPlace &place)
{
    return formatNumber(place.latitude) + QLatin1Char(',') + formatNumber(place.longitude);
}

QUrl withQuery(const QUrl &base, const QString &encodedQuery)
{
    // The query must already be percent-encoded, as StrictMode takes it as written instead of
    // repairing it.
    QUrl url = base;
    url.setQuery(encodedQuery, QUrl::StrictMode);
    return url;
}

} // namespace

namespace placelinks {

QUrl webBase(const engine::AppContext *platform)
{
    const QUrl fallback(QString::fromLatin1(DefaultWebBase), QUrl::StrictMode);
    auto *prefs = platform && platform->services ? platform->services->find<platform::PreferenceStore>() : nullptr;
    const auto setting = prefs ? prefs->string(QString::fromLatin1(WebBaseKey)) : std::nullopt;
    // A missing, empty or blank setting counts as not set and falls back without a warning.
    if (!setting || setting->trimmed().isEmpty())
        return fallback;
    const QUrl url(setting->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()) {
        qCWarning(lcPlaceLinks) << "ignoring the maps address setting: not an http(s) address";
        return fallback;
    }
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QUrl placeUrl(const QUrl &base, const MapPlace &place)
{
    // Encoding the name keeps its characters from splitting the query: "Ben & Co" becomes
    // "Ben%20%26%20Co".
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(place.name));
    return withQuery(base, QStringLiteral("q=") + name + QStringLiteral("&ll=") + position(place));
}

QUrl directionsUrl(const QUrl &base, const MapPlace &place)
{
    return withQuery(base, QStringLiteral("daddr=") + position(place) + QStringLiteral("&dirflg=d"));
}

} // namespace placelinks
