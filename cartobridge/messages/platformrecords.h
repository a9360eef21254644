/*
 * Describes each record as a plain struct plus compile-time metadata: its tag, its name for error
 * texts, and a tuple pairing field names with member pointers. toList and fromList both walk that
 * tuple, so one declaration fixes the wire order for writing and reading, and no record needs
 * conversion code of its own. Member initializers give the values of a record built in code; a
 * decoded record has every listed field overwritten. A member missing from fields() would neither
 * be sent nor be read.
 */
#pragma once

#include "cartobridge/messages/platformenums.h"
#include "cartobridge/messages/recordfield.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The seventeen records of the map-view bridge, shared by the UI side and the native side.
// Each record travels under its tag as the list of its fields, in the order of fields(); a
// std::optional field may travel as null, every other field is required.
namespace cartobridge {

// An encoded image or PNG data; travels as the standard codec's unsigned-byte array.
using Bytes = std::vector<std::uint8_t>;

// A latitude-longitude pair in degrees.
struct PlatformCoordinate {
    // Both are required doubles; a null in either place makes fromList throw.
    double latitude = 0.0;
    double longitude = 0.0;

    // The codec checks at compile time that record tags run upwards from 141 in the order of its
    // Records list, so a tag cannot be changed on its own.
    static constexpr std::uint8_t tag = 141;
    static constexpr std::string_view typeName = "PlatformCoordinate";
    // The tuple's order is the wire order, whatever the order of the members above. The names
    // appear only in error texts such as "PlatformCoordinate.latitude: expected a double"; nothing
    // is matched by name.
    static constexpr auto fields()
    {
        using R = PlatformCoordinate;
        return std::tuple{field("latitude", &R::latitude), field("longitude", &R::longitude)};
    }
};

// Extent of a region in degrees.
struct PlatformCoordinateSpan {
    // Has the same shape as PlatformCoordinate, two doubles, but its own tag, so one sent in place
    // of the other is rejected and not silently misread.
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;

    static constexpr std::uint8_t tag = 142;
    static constexpr std::string_view typeName = "PlatformCoordinateSpan";
    static constexpr auto fields()
    {
        using R = PlatformCoordinateSpan;
        return std::tuple{field("latitudeDelta", &R::latitudeDelta),
                          field("longitudeDelta", &R::longitudeDelta)};
    }
};

// A centre with a span.
struct PlatformCoordinateRegion {
    // Nested records are not flattened: the region's list has two elements, each a value with its
    // own tag (141 and 142) and its own list.
    PlatformCoordinate center;
    PlatformCoordinateSpan span;

    static constexpr std::uint8_t tag = 143;
    static constexpr std::string_view typeName = "PlatformCoordinateRegion";
    static constexpr auto fields()
    {
        using R = PlatformCoordinateRegion;
        return std::tuple{field("center", &R::center), field("span", &R::span)};
    }
};

// A camera: distance in metres from the centre coordinate, heading and pitch in degrees.
struct PlatformMapCamera {
    // The centre travels as one nested record, so the list has four elements, not five.
    PlatformCoordinate centerCoordinate;
    double distance = 0.0;
    double heading = 0.0;
    double pitch = 0.0;

    static constexpr std::uint8_t tag = 144;
    static constexpr std::string_view typeName = "PlatformMapCamera";
    static constexpr auto fields()
    {
        using R = PlatformMapCamera;
        return std::tuple{field("centerCoordinate", &R::centerCoordinate),
                          field("distance", &R::distance), field("heading", &R::heading),
                          field("pitch", &R::pitch)};
    }
};

// A point in the map view's own coordinate space.
struct PlatformPoint {
    // Doubles, so fractional positions survive the trip.
    double x = 0.0;
    double y = 0.0;

    static constexpr std::uint8_t tag = 145;
    static constexpr std::string_view typeName = "PlatformPoint";
    static constexpr auto fields()
    {
        using R = PlatformPoint;
        return std::tuple{field("x", &R::x), field("y", &R::y)};
    }
};

// How an annotation is drawn; colours are 32-bit ARGB values.
struct PlatformAnnotationIcon {
    // The only required field here. An icon with nothing else set still travels as seven elements,
    // six of them null, because fields are found by position.
    PlatformAnnotationIconType type = PlatformAnnotationIconType::marker;
    // Held in 64 bits because an ARGB value with high alpha does not fit a signed 32-bit integer:
    // opaque red, 0xFF FF 00 00, is 4294901760.
    std::optional<std::int64_t> markerTintArgb;
    std::optional<std::string> glyphText;
    std::optional<std::string> glyphSystemImage;
    std::optional<std::int64_t> glyphTintArgb;
    // The strict reader accepts only a byte array here; the lenient one also takes the other
    // typed-data arrays and uses their raw bytes.
    std::optional<Bytes> imageBytes;
    std::optional<double> imagePixelRatio;

    static constexpr std::uint8_t tag = 146;
    static constexpr std::string_view typeName = "PlatformAnnotationIcon";
    static constexpr auto fields()
    {
        using R = PlatformAnnotationIcon;
        return std::tuple{field("type", &R::type), field("markerTintArgb", &R::markerTintArgb),
                          field("glyphText", &R::glyphText),
                          field("glyphSystemImage", &R::glyphSystemImage),
                          field("glyphTintArgb", &R::glyphTintArgb),
                          field("imageBytes", &R::imageBytes),
                          field("imagePixelRatio", &R::imagePixelRatio)};
    }
};

// A pin on the map; the anchor is a fraction of the icon's width and height.
struct PlatformAnnotation {
    std::string id;
    // Coordinate and icon are required records. An annotation without special drawing still
    // carries a PlatformAnnotationIcon, by default of type marker.
    PlatformCoordinate coordinate;
    PlatformAnnotationIcon icon;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    bool calloutConsumesTapEvents = false;
    double alpha = 1.0;
    // The defaults put the anchor at half the icon's width and its full height.
    double anchorPointX = 0.5;
    double anchorPointY = 1.0;
    bool isDraggable = false;
    bool isHidden = false;
    double zPriority = 500.0;
    // Absent and empty text stay distinct on the wire: the first is null, the second an empty
    // string.
    std::optional<std::string> clusteringIdentifier;

    static constexpr std::uint8_t tag = 147;
    static constexpr std::string_view typeName = "PlatformAnnotation";
    static constexpr auto fields()
    {
        using R = PlatformAnnotation;
        // Thirteen elements, with the optional clusteringIdentifier last. It cannot be dropped
        // from the list when absent: fromList throws for a list shorter than the tuple and does
        // not fill in missing elements.
        return std::tuple{field("id", &R::id), field("coordinate", &R::coordinate),
                          field("icon", &R::icon), field("title", &R::title),
                          field("subtitle", &R::subtitle),
                          field("calloutConsumesTapEvents", &R::calloutConsumesTapEvents),
                          field("alpha", &R::alpha), field("anchorPointX", &R::anchorPointX),
                          field("anchorPointY", &R::anchorPointY),
                          field("isDraggable", &R::isDraggable), field("isHidden", &R::isHidden),
                          field("zPriority", &R::zPriority),
                          field("clusteringIdentifier", &R::clusteringIdentifier)};
    }
};

// A line through coordinates; colours are 32-bit ARGB values.
struct PlatformPolyline {
    std::string id;
    // Each point is a tagged PlatformCoordinate of its own, in path order. An empty path travels
    // as an empty list; null would be rejected.
    std::vector<PlatformCoordinate> coordinates;
    std::int64_t strokeColorArgb = 0;
    double lineWidth = 0.0;
    // The line styles travel as enumeration values with their tags, not as bare integers, so a
    // plain number in this place is a decoding error.
    PlatformLineCap lineCap = PlatformLineCap::butt;
    PlatformLineJoin lineJoin = PlatformLineJoin::miter;
    bool isHidden = false;
    bool consumeTapEvents = false;
    bool isGeodesic = false;
    PlatformOverlayLevel level = PlatformOverlayLevel::aboveRoads;
    std::int64_t zIndex = 0;
    // Optional around a vector gives two "nothing" states: no value travels as null, an empty
    // vector as a list without elements. The elements themselves are required, so a null inside
    // the list fails.
    std::optional<std::vector<double>> lineDashPattern;
    std::optional<std::vector<std::int64_t>> gradientColorsArgb;

    static constexpr std::uint8_t tag = 148;
    static constexpr std::string_view typeName = "PlatformPolyline";
    static constexpr auto fields()
    {
        using R = PlatformPolyline;
        // Here level comes before zIndex, while PlatformPolygon and PlatformCircle send it last;
        // field positions do not carry over from one overlay record to another.
        return std::tuple{field("id", &R::id), field("coordinates", &R::coordinates),
                          field("strokeColorArgb", &R::strokeColorArgb),
                          field("lineWidth", &R::lineWidth), field("lineCap", &R::lineCap),
                          field("lineJoin", &R::lineJoin), field("isHidden", &R::isHidden),
                          field("consumeTapEvents", &R::consumeTapEvents),
                          field("isGeodesic", &R::isGeodesic), field("level", &R::level),
                          field("zIndex", &R::zIndex),
                          field("lineDashPattern", &R::lineDashPattern),
                          field("gradientColorsArgb", &R::gradientColorsArgb)};
    }
};

// A filled shape with optional holes; colours are 32-bit ARGB values.
struct PlatformPolygon {
    std::string id;
    std::vector<PlatformCoordinate> coordinates;
    // One inner vector per hole, sent as a list of lists of coordinates. A polygon without holes
    // sends an empty outer list, since the field is not optional.
    std::vector<std::vector<PlatformCoordinate>> interiorPolygons;
    std::int64_t fillColorArgb = 0;
    std::int64_t strokeColorArgb = 0;
    double lineWidth = 0.0;
    std::int64_t zIndex = 0;
    bool isHidden = false;
    bool consumeTapEvents = false;
    PlatformOverlayLevel level = PlatformOverlayLevel::aboveRoads;

    static constexpr std::uint8_t tag = 149;
    static constexpr std::string_view typeName = "PlatformPolygon";
    static constexpr auto fields()
    {
        using R = PlatformPolygon;
        // Fill and stroke colour are neighbours of the same type. Swapping them on one side only
        // would pass every type check and exchange the colours.
        return std::tuple{field("id", &R::id), field("coordinates", &R::coordinates),
                          field("interiorPolygons", &R::interiorPolygons),
                          field("fillColorArgb", &R::fillColorArgb),
                          field("strokeColorArgb", &R::strokeColorArgb),
                          field("lineWidth", &R::lineWidth), field("zIndex", &R::zIndex),
                          field("isHidden", &R::isHidden),
                          field("consumeTapEvents", &R::consumeTapEvents),
                          field("level", &R::level)};
    }
};

// A circle with its radius in metres; colours are 32-bit ARGB values.
struct PlatformCircle {
    std::string id;
    // One required coordinate instead of a list; the remaining fields match PlatformPolygon's
    // drawing and tap settings.
    PlatformCoordinate center;
    double radius = 0.0;
    std::int64_t fillColorArgb = 0;
    std::int64_t strokeColorArgb = 0;
    double lineWidth = 0.0;
    std::int64_t zIndex = 0;
    bool isHidden = false;
    bool consumeTapEvents = false;
    PlatformOverlayLevel level = PlatformOverlayLevel::aboveRoads;

    static constexpr std::uint8_t tag = 150;
    static constexpr std::string_view typeName = "PlatformCircle";
    static constexpr auto fields()
    {
        using R = PlatformCircle;
        return std::tuple{field("id", &R::id), field("center", &R::center),
                          field("radius", &R::radius), field("fillColorArgb", &R::fillColorArgb),
                          field("strokeColorArgb", &R::strokeColorArgb),
                          field("lineWidth", &R::lineWidth), field("zIndex", &R::zIndex),
                          field("isHidden", &R::isHidden),
                          field("consumeTapEvents", &R::consumeTapEvents),
                          field("level", &R::level)};
    }
};

// Tiles from a URL template between two zoom levels.
struct PlatformTileOverlay {
    std::string id;
    std::string urlTemplate;
    // Zoom levels and tile size are integers on the wire. With the initial value 0 in both bounds,
    // a record built in code covers a single level until maximumZ is set.
    std::int64_t minimumZ = 0;
    std::int64_t maximumZ = 0;
    std::int64_t tileSize = 0;
    bool canReplaceMapContent = false;
    double alpha = 1.0;
    PlatformOverlayLevel level = PlatformOverlayLevel::aboveRoads;

    static constexpr std::uint8_t tag = 151;
    static constexpr std::string_view typeName = "PlatformTileOverlay";
    static constexpr auto fields()
    {
        using R = PlatformTileOverlay;
        return std::tuple{field("id", &R::id), field("urlTemplate", &R::urlTemplate),
                          field("minimumZ", &R::minimumZ), field("maximumZ", &R::maximumZ),
                          field("tileSize", &R::tileSize),
                          field("canReplaceMapContent", &R::canReplaceMapContent),
                          field("alpha", &R::alpha), field("level", &R::level)};
    }
};

// Which points of interest the map shows.
struct PlatformPointOfInterestFilter {
    // Sent even when categories is empty.
    PlatformPOIMode mode = PlatformPOIMode::none;
    // Required, so no categories means an empty list. On the native side an unknown category index
    // decodes to null, and since list elements are not optional, that null makes the whole filter
    // fail to decode.
    std::vector<PlatformPointOfInterestCategory> categories;

    static constexpr std::uint8_t tag = 152;
    static constexpr std::string_view typeName = "PlatformPointOfInterestFilter";
    static constexpr auto fields()
    {
        using R = PlatformPointOfInterestFilter;
        return std::tuple{field("mode", &R::mode), field("categories", &R::categories)};
    }
};

// Bounds of the camera's distance from the centre coordinate, in metres.
struct PlatformCameraZoomRange {
    // Either bound may be missing, but its place is kept: a maximum of 5000 alone travels as null
    // followed by 5000.0.
    std::optional<double> minCenterCoordinateDistance;
    std::optional<double> maxCenterCoordinateDistance;

    static constexpr std::uint8_t tag = 153;
    static constexpr std::string_view typeName = "PlatformCameraZoomRange";
    static constexpr auto fields()
    {
        using R = PlatformCameraZoomRange;
        return std::tuple{field("minCenterCoordinateDistance", &R::minCenterCoordinateDistance),
                          field("maxCenterCoordinateDistance", &R::maxCenterCoordinateDistance)};
    }
};

// Everything about the map's look and gestures that the UI side configures.
struct PlatformMapConfiguration {
    // An enumeration index unknown to the native side arrives as null, and these fields are
    // required, so the configuration is then rejected and does not fall back to the initial value.
    PlatformMapKind kind = PlatformMapKind::standard;
    PlatformMapEmphasisStyle emphasisStyle = PlatformMapEmphasisStyle::standard;
    PlatformMapElevationStyle elevationStyle = PlatformMapElevationStyle::flat;
    bool showsTraffic = false;
    bool showsCompass = false;
    bool showsScale = false;
    bool showsUserLocation = false;
    bool showsUserTrackingButton = false;
    PlatformUserTrackingMode userTrackingMode = PlatformUserTrackingMode::none;
    bool insetsLayoutMarginsFromSafeArea = false;
    // The gesture switches start as false, so a configuration built in code has rotating,
    // scrolling, zooming and pitching off until they are set.
    bool isRotateEnabled = false;
    bool isScrollEnabled = false;
    bool isZoomEnabled = false;
    bool isPitchEnabled = false;
    // A set of choices sent as a list of enumeration values; nothing here removes duplicates or
    // sorts them.
    std::vector<PlatformMapFeatureOptions> selectableMapFeatures;
    // No filter at all (null) is a different message from a filter whose mode is none.
    std::optional<PlatformPointOfInterestFilter> pointOfInterestFilter;
    std::optional<PlatformCameraZoomRange> cameraZoomRange;
    std::optional<PlatformCoordinateRegion> cameraBoundary;

    static constexpr std::uint8_t tag = 154;
    static constexpr std::string_view typeName = "PlatformMapConfiguration";
    static constexpr auto fields()
    {
        using R = PlatformMapConfiguration;
        // Eighteen elements, many of them neighbouring bools. A wrong order among those would
        // still decode without an error, so both sides have to agree on this list exactly.
        return std::tuple{
            field("kind", &R::kind), field("emphasisStyle", &R::emphasisStyle),
            field("elevationStyle", &R::elevationStyle), field("showsTraffic", &R::showsTraffic),
            field("showsCompass", &R::showsCompass), field("showsScale", &R::showsScale),
            field("showsUserLocation", &R::showsUserLocation),
            field("showsUserTrackingButton", &R::showsUserTrackingButton),
            field("userTrackingMode", &R::userTrackingMode),
            field("insetsLayoutMarginsFromSafeArea", &R::insetsLayoutMarginsFromSafeArea),
            field("isRotateEnabled", &R::isRotateEnabled),
            field("isScrollEnabled", &R::isScrollEnabled),
            field("isZoomEnabled", &R::isZoomEnabled), field("isPitchEnabled", &R::isPitchEnabled),
            field("selectableMapFeatures", &R::selectableMapFeatures),
            field("pointOfInterestFilter", &R::pointOfInterestFilter),
            field("cameraZoomRange", &R::cameraZoomRange),
            field("cameraBoundary", &R::cameraBoundary)};
    }
};

// What a snapshot draws.
struct PlatformSnapshotOptions {
    // Three required bools, all off in a record built in code.
    bool showsPointsOfInterest = false;
    bool showsAnnotations = false;
    bool showsOverlays = false;

    static constexpr std::uint8_t tag = 155;
    static constexpr std::string_view typeName = "PlatformSnapshotOptions";
    static constexpr auto fields()
    {
        using R = PlatformSnapshotOptions;
        return std::tuple{field("showsPointsOfInterest", &R::showsPointsOfInterest),
                          field("showsAnnotations", &R::showsAnnotations),
                          field("showsOverlays", &R::showsOverlays)};
    }
};

// Everything a new map view starts from.
struct PlatformMapViewCreationParams {
    // The camera and the configuration are required in full; there is no null form for "use the
    // defaults".
    PlatformMapCamera initialCamera;
    PlatformMapConfiguration configuration;
    // Each of the four lists may be empty but not null. One malformed element fails the whole
    // message, because the inner record throws while it is being decoded.
    std::vector<PlatformAnnotation> annotations;
    std::vector<PlatformPolyline> polylines;
    std::vector<PlatformPolygon> polygons;
    std::vector<PlatformCircle> circles;

    static constexpr std::uint8_t tag = 156;
    static constexpr std::string_view typeName = "PlatformMapViewCreationParams";
    static constexpr auto fields()
    {
        using R = PlatformMapViewCreationParams;
        // The inner records are decoded before this list is converted, so fromList only checks
        // their types and copies them into place.
        return std::tuple{field("initialCamera", &R::initialCamera),
                          field("configuration", &R::configuration),
                          field("annotations", &R::annotations),
                          field("polylines", &R::polylines), field("polygons", &R::polygons),
                          field("circles", &R::circles)};
    }
};

// A feature of the base map that the user selected.
struct PlatformMapFeature {
    PlatformMapFeatureType featureType = PlatformMapFeatureType::pointOfInterest;
    PlatformCoordinate coordinate;
    std::optional<std::string> title;
    // Optional, so a category index unknown to the native side simply reads as no category there,
    // while the UI side has already thrown in readEnum.
    std::optional<PlatformPointOfInterestCategory> pointOfInterestCategory;

    static constexpr std::uint8_t tag = 157;
    static constexpr std::string_view typeName = "PlatformMapFeature";
    static constexpr auto fields()
    {
        using R = PlatformMapFeature;
        // As fromList ignores elements beyond the last field, a new field can be appended and
        // still be read by a side without it. The reverse fails: a side that knows five fields
        // throws on a list of four.
        return std::tuple{field("featureType", &R::featureType),
                          field("coordinate", &R::coordinate), field("title", &R::title),
                          field("pointOfInterestCategory", &R::pointOfInterestCategory)};
    }
};

} // namespace cartobridge
