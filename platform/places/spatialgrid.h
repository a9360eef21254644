#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace places {

// Items bucketed into cells of one degree, so that a box finds its candidates without looking
// at the whole list. Within a cell the items keep ascending order of their numbers.
class SpatialGrid
{
public:
    // The position of item i, in 1e-5 degrees (latitude, longitude).
    using PositionOf = std::function<std::pair<std::int32_t, std::int32_t>(std::size_t i)>;

    SpatialGrid() = default;
    SpatialGrid(std::size_t count, const PositionOf &positionOf);

    // How many cells the box touches (south <= north, west <= east, no wrap).
    std::size_t cellCount(double south, double west, double north, double east) const;

    // Calls visit(item) for every item in the cells the box touches (no wrap); the caller
    // checks the exact position.
    template<typename Visit>
    void forEachCandidate(double south, double west, double north, double east, Visit &&visit) const
    {
        const int rowFrom = row(south), rowTo = row(north);
        const int colFrom = column(west), colTo = column(east);
        for (int r = rowFrom; r <= rowTo; ++r) {
            for (int c = colFrom; c <= colTo; ++c) {
                const std::size_t cell = std::size_t(r) * kColumns + std::size_t(c);
                for (std::uint32_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i)
                    visit(m_items[i]);
            }
        }
    }

    bool isEmpty() const { return m_cellStart.empty(); }

private:
    static constexpr int kRows = 180;
    static constexpr int kColumns = 360;

    static int row(double latitude);
    static int column(double longitude);

    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::uint32_t> m_items;
};

} // namespace places
