#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "cartobridge/native/weftoverlay.h"

#include <vector>

namespace cartobridge {

// A bridge polyline: a stroked line, plain, dashed or graded along its length.
class WeftPolyline final : public mapkit::MapPolyline, public WeftOverlay
{
public:
    explicit WeftPolyline(std::vector<mapkit::Coordinate> coordinates);
    // Geodesic records are densified here, once, along great circles.
    static std::shared_ptr<WeftPolyline> fromRecord(const PlatformPolyline &record);

    std::vector<mapkit::Coordinate> coordinates;
    Qt::PenCapStyle lineCapType = Qt::RoundCap;
    Qt::PenJoinStyle lineJoinType = Qt::RoundJoin;
    std::optional<std::vector<double>> dashPattern;
    // Present only with two colours or more.
    std::optional<std::vector<QColor>> gradientColors;

    // The shortest distance in metres from the point to the line; a line of fewer than two
    // points is farther than any tolerance.
    double distanceInMeters(mapkit::MapPoint point) const;
    // Tap tolerance in view points: half the line width, at least 8.
    double tapTolerance() const;
    std::unique_ptr<mapkit::OverlayRenderer> makeRenderer() const override;
    void drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const override;

    static constexpr double kFarAway = 3.4028234663852886e38;
};

} // namespace cartobridge
