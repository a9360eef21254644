/*
 * Decides whether a category passes a filter; the category list matters only in the Including and
 * Excluding modes.
 */
#include "platform/mapkit/mapconfiguration.h"

namespace mapkit {

bool PointOfInterestFilter::includes(const QString &category) const
{
    switch (mode) {
    case Mode::IncludingAll:
        return true;
    case Mode::ExcludingAll:
        return false;
    case Mode::Including:
        return categories.contains(category);
    case Mode::Excluding:
        return !categories.contains(category);
    }
    return true;
}

} // namespace mapkit
