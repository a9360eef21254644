#pragma once

#include <array>
#include <string>
#include <string_view>

// Names of the bridge's per-view channels and the methods behind them.
namespace cartobridge {

// The platform view type of a map view.
inline constexpr std::string_view mapViewType = "dev.mapkit.weft/map_view";

inline constexpr std::string_view hostApiChannelPrefix = "dev.weft.relay.cartobridge.MapKitHostApi.";
inline constexpr std::string_view weftApiChannelPrefix = "dev.weft.relay.cartobridge.MapKitWeftApi.";

// The host methods (UI side to native side), in the order the native side registers them.
inline constexpr std::array<std::string_view, 21> hostMethodNames = {
    "initialize", "setCamera", "setRegion", "setCenter", "getCamera", "getRegion",
    "convertToPoint", "convertToCoordinate", "updateAnnotations", "updatePolylines",
    "updatePolygons", "updateCircles", "updateMapConfiguration", "selectAnnotation",
    "deselectAnnotation", "isAnnotationSelected", "takeSnapshot", "openLookAround",
    "addTileOverlay", "removeTileOverlay", "dispose",
};

// The callbacks (native side to UI side), in the order the UI side registers them.
inline constexpr std::array<std::string_view, 17> callbackNames = {
    "onCameraMoveStarted", "onCameraMove", "onCameraIdle", "onUserTrackingModeChanged",
    "onAnnotationSelect", "onAnnotationDeselect", "onMapFeatureSelected",
    "onAnnotationDragStart", "onAnnotationDragEnd", "onCalloutTap", "onPolylineTap",
    "onPolygonTap", "onCircleTap", "onMapTap", "onMapLongPress", "onDidFailLoadingMap",
    "onDidFailToLocateUser",
};

// Empty for an empty suffix text, otherwise a dot and the text (a view id in decimal).
std::string channelSuffix(std::string_view suffixText);

std::string hostApiChannelName(std::string_view method, std::string_view suffixText);
std::string weftApiChannelName(std::string_view callback, std::string_view suffixText);

} // namespace cartobridge
