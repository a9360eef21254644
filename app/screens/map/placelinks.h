#pragma once

#include <QString>
#include <QUrl>

class MapPlace;
namespace engine {
struct AppContext;
}

// Links to a place and to driving directions on the maps web service.
namespace placelinks {

// The service's address unless the preference "maps/web_url" names another http(s) address.
inline constexpr const char *DefaultWebBase = "https://maps.apple.com/";
inline constexpr const char *WebBaseKey = "maps/web_url";
QUrl webBase(const engine::AppContext *platform);

// <base>?q=<name>&ll=<lat>,<lng>, the name percent-encoded as one query component.
QUrl placeUrl(const QUrl &base, const MapPlace &place);
// <base>?daddr=<lat>,<lng>&dirflg=d
QUrl directionsUrl(const QUrl &base, const MapPlace &place);

} // namespace placelinks
