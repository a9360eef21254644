#pragma once

#include <QRectF>

#include <vector>

namespace mapkit {

// Keeps map labels apart: a label is placed only when its box meets no box placed before it,
// so the caller offers labels in order of importance.
class LabelPlacer
{
public:
    explicit LabelPlacer(const QRectF &view) : m_view(view) {}

    // Places the box and says so, or refuses it when it overlaps a placed box or leaves the view.
    bool place(const QRectF &box);
    // Keeps later labels out of the box without checking it (room around a placed city's dot).
    void reserve(const QRectF &box) { m_placed.push_back(box); }

private:
    QRectF m_view;
    std::vector<QRectF> m_placed;
};

} // namespace mapkit
