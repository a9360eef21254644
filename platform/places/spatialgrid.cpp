#include "platform/places/spatialgrid.h"

#include <algorithm>

namespace places {

SpatialGrid::SpatialGrid(std::size_t count, const PositionOf &positionOf)
{
    // A counting sort by cell keeps the items of one cell in their original order.
    std::vector<std::uint32_t> cells(count);
    m_cellStart.assign(std::size_t(kRows) * kColumns + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [latitudeE5, longitudeE5] = positionOf(i);
        const std::size_t cell = std::size_t(row(latitudeE5 / 1e5)) * kColumns + std::size_t(column(longitudeE5 / 1e5));
        cells[i] = std::uint32_t(cell);
        ++m_cellStart[cell + 1];
    }
    for (std::size_t c = 1; c < m_cellStart.size(); ++c)
        m_cellStart[c] += m_cellStart[c - 1];
    m_items.resize(count);
    std::vector<std::uint32_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        m_items[next[cells[i]]++] = std::uint32_t(i);
}

int SpatialGrid::row(double latitude)
{
    // Clamped as a double first: a NaN or huge value must not reach the integer conversion.
    if (std::isnan(latitude))
        return 0;
    return int(std::clamp(std::floor(latitude + 90), 0.0, double(kRows - 1)));
}

int SpatialGrid::column(double longitude)
{
    if (std::isnan(longitude))
        return 0;
    return int(std::clamp(std::floor(longitude + 180), 0.0, double(kColumns - 1)));
}

std::size_t SpatialGrid::cellCount(double south, double west, double north, double east) const
{
    return std::size_t(row(north) - row(south) + 1) * std::size_t(column(east) - column(west) + 1);
}

} // namespace places
