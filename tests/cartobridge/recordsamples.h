/*
 * Builds sample records with fixed contents, returned by value so that a test can change its copy
 * without touching another test's. Small samples are reused inside larger ones, up to the creation
 * parameters, which nest a camera, a configuration, annotations and shapes. The codec tests depend
 * on particular contents, such as the category of the map feature or the line cap of the polyline,
 * so changing one here can break a byte search or an element swap there.
 */
#pragma once

// One filled-in value of every bridge record, shared by the codec and fuzz-seed tests.
#include "cartobridge/messages/platformrecords.h"

#include <limits>

namespace samples {

using namespace cartobridge;

inline PlatformCoordinate coordinate(double lat = 1.5, double lng = 2.5)
{
    return {lat, lng};
}

inline PlatformCoordinateSpan span()
{
    return {0.25, 0.5};
}

inline PlatformCoordinateRegion region()
{
    return {coordinate(40.7, -74.0), span()};
}

inline PlatformMapCamera camera()
{
    return {coordinate(48.85, 2.35), 1200.0, 90.0, 30.0};
}

inline PlatformPoint point()
{
    return {10.0, -20.5};
}

inline PlatformAnnotationIcon markerIcon()
{
    PlatformAnnotationIcon icon;
    icon.type = PlatformAnnotationIconType::marker;
    // With full alpha in the top byte the colour is above 2147483647, so it needs a 64-bit
    // integer.
    icon.markerTintArgb = 0xFF65A30D;
    icon.glyphSystemImage = "bed.double.fill";
    icon.glyphTintArgb = 0xFFFFFFFF;
    return icon;
}

// Sets the fields markerIcon() leaves alone; between them the two samples fill all seven.
inline PlatformAnnotationIcon imageIcon()
{
    PlatformAnnotationIcon icon;
    icon.type = PlatformAnnotationIconType::image;
    // The accented letter takes two bytes in UTF-8, so a length counted in characters (4) instead
    // of bytes (5) would show.
    icon.glyphText = "Caf\u00e9";
    // Includes both ends of the byte range, 0 and 255, so a reader that stops at a zero byte is
    // caught.
    icon.imageBytes = Bytes{0x89, 'P', 'N', 'G', 0, 255};
    icon.imagePixelRatio = 2.0;
    return icon;
}

inline PlatformAnnotation annotation(const std::string &id = "stay-7")
{
    PlatformAnnotation a;
    a.id = id;
    a.coordinate = coordinate(45.0, 7.25);
    a.icon = markerIcon();
    a.title = "Hotel";
    a.subtitle = "3 nights";
    a.calloutConsumesTapEvents = true;
    a.alpha = 0.75;
    a.anchorPointX = 0.5;
    a.anchorPointY = 1.0;
    a.isDraggable = true;
    a.isHidden = false;
    a.zPriority = 500.0;
    a.clusteringIdentifier = "stays";
    return a;
}

inline PlatformPolyline polyline()
{
    PlatformPolyline p;
    p.id = "route";
    p.coordinates = {coordinate(1, 2), coordinate(3, 4), coordinate(-5, 179.5)};
    p.strokeColorArgb = 0xFF0000FF;
    p.lineWidth = 3.5;
    p.lineCap = PlatformLineCap::round;
    p.lineJoin = PlatformLineJoin::bevel;
    p.isHidden = false;
    p.consumeTapEvents = true;
    p.isGeodesic = true;
    p.level = PlatformOverlayLevel::aboveLabels;
    // Negative, so the sign has to survive the trip.
    p.zIndex = -2;
    p.lineDashPattern = std::vector<double>{4.0, 2.0};
    p.gradientColorsArgb = std::vector<std::int64_t>{0xFFFF0000, 0x8000FF00};
    return p;
}

inline PlatformPolygon polygon()
{
    PlatformPolygon p;
    p.id = "park";
    p.coordinates = {coordinate(0, 0), coordinate(0, 1), coordinate(1, 1)};
    // The second inner ring is empty, which covers an empty list inside a list. The equality test
    // also swaps the two rings and needs them to differ.
    p.interiorPolygons = {{coordinate(0.1, 0.2), coordinate(0.2, 0.3), coordinate(0.3, 0.1)}, {}};
    p.fillColorArgb = 0x4000FF00;
    p.strokeColorArgb = 0xFF008000;
    p.lineWidth = 1.0;
    p.zIndex = 7;
    p.isHidden = true;
    p.consumeTapEvents = false;
    p.level = PlatformOverlayLevel::aboveRoads;
    return p;
}

inline PlatformCircle circle()
{
    PlatformCircle c;
    c.id = "radius";
    c.center = coordinate(51.5, -0.12);
    c.radius = 1113.2;
    // Small enough for 32 bits, which the int32-colour-accepted row relies on.
    c.fillColorArgb = 0x200000FF;
    c.strokeColorArgb = 0xFF0000FF;
    c.lineWidth = 2.0;
    // The largest 64-bit value; passing it through a double would round it to 2^63.
    c.zIndex = std::numeric_limits<std::int64_t>::max();
    c.isHidden = false;
    c.consumeTapEvents = true;
    c.level = PlatformOverlayLevel::aboveLabels;
    return c;
}

inline PlatformTileOverlay tileOverlay()
{
    PlatformTileOverlay t;
    t.id = "tiles";
    t.urlTemplate = "file:///tiles/{z}/{x}/{y}.png";
    t.minimumZ = 0;
    t.maximumZ = 19;
    t.tileSize = 256;
    t.canReplaceMapContent = true;
    t.alpha = 0.5;
    t.level = PlatformOverlayLevel::aboveLabels;
    return t;
}

inline PlatformPointOfInterestFilter poiFilter()
{
    // Volleyball is index 72, the highest category the codec tests accept.
    return {PlatformPOIMode::including,
            {PlatformPointOfInterestCategory::airport, PlatformPointOfInterestCategory::zoo,
             PlatformPointOfInterestCategory::volleyball}};
}

inline PlatformCameraZoomRange zoomRange()
{
    // One bound is absent and one given, so a reader that mixes up the two positions is caught.
    return {std::nullopt, 5000.0};
}

inline PlatformMapConfiguration configuration()
{
    PlatformMapConfiguration c;
    c.kind = PlatformMapKind::hybrid;
    c.emphasisStyle = PlatformMapEmphasisStyle::muted;
    c.elevationStyle = PlatformMapElevationStyle::realistic;
    c.showsTraffic = true;
    c.showsCompass = true;
    c.showsScale = false;
    c.showsUserLocation = true;
    c.showsUserTrackingButton = false;
    c.userTrackingMode = PlatformUserTrackingMode::followWithHeading;
    c.insetsLayoutMarginsFromSafeArea = true;
    c.isRotateEnabled = true;
    c.isScrollEnabled = false;
    c.isZoomEnabled = true;
    c.isPitchEnabled = false;
    c.selectableMapFeatures = {PlatformMapFeatureOptions::territories,
                               PlatformMapFeatureOptions::physicalFeatures};
    c.pointOfInterestFilter = poiFilter();
    c.cameraZoomRange = zoomRange();
    c.cameraBoundary = region();
    return c;
}

inline PlatformSnapshotOptions snapshotOptions()
{
    return {true, false, true};
}

inline PlatformMapViewCreationParams creationParams()
{
    PlatformMapViewCreationParams p;
    p.initialCamera = camera();
    p.configuration = configuration();
    p.annotations = {annotation("a"), annotation("b")};
    // Both annotations start with the marker icon; replacing the second puts both icon forms into
    // one message.
    p.annotations[1].icon = imageIcon();
    p.polylines = {polyline()};
    p.polygons = {polygon()};
    p.circles = {circle()};
    return p;
}

inline PlatformMapFeature mapFeature()
{
    return {PlatformMapFeatureType::pointOfInterest, coordinate(35.0, 139.0), "Tokyo Tower",
            PlatformPointOfInterestCategory::landmark};
}

} // namespace samples
