#pragma once

#include "platform/corelocation/positionsource.h"

#include <memory>

class QGeoPositionInfoSource;

namespace corelocation {

// A position source over QtPositioning. Built into the positioning module only.
class GeoPositionSource final : public PositionSource
{
public:
    // Takes the source over.
    explicit GeoPositionSource(QGeoPositionInfoSource *source);
    ~GeoPositionSource() override;

    void setPrecise(bool precise) override;
    void requestUpdate() override;

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

} // namespace corelocation

// The module's entry point: the platform's default source, or null when the machine has none.
extern "C" corelocation::PositionSource *roamwell_make_position_source();
