/*
 * Accepts label boxes first come, first served, testing each against the view and then against all
 * boxes accepted or reserved earlier.
 */
#include "platform/mapkit/basemap/labelplacer.h"

#include <algorithm>

namespace mapkit {

bool LabelPlacer::place(const QRectF &box)
{
    if (!m_view.contains(box))
        return false;
    if (std::any_of(m_placed.begin(), m_placed.end(),
                    [&](const QRectF &placed) { return placed.intersects(box); }))
        return false;
    m_placed.push_back(box);
    return true;
}

} // namespace mapkit
