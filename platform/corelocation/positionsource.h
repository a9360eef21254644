#pragma once

#include "platform/corelocation/locationmanager.h"

#include <QString>

#include <functional>

namespace corelocation {

// The platform's position source as the location manager drives it. QtPositioning lives in a
// module of its own that is loaded on the first request for a fix (see positioningmodule.h), so
// start-up never loads it; this header, all inline, is everything the two share.
class PositionSource
{
public:
    virtual ~PositionSource() = default;

    // Every method, satellites included, or only the cheaper ones.
    virtual void setPrecise(bool precise) = 0;
    // One fix, reported through onFix or onError.
    virtual void requestUpdate() = 0;

    std::function<void(const Location &fix)> onFix;
    // An empty description when the platform gives none.
    std::function<void(const QString &description)> onError;
};

} // namespace corelocation
