#pragma once

// What the long-list benchmarks share: the open-time measure and the plain QListView floor.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace listbench {

// A screen that does not open within this is reported as such and not scrolled.
constexpr qint64 kOpenLimitMs = 120000;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits until `ready` holds, lets pending layouts run and paints the window once; milliseconds
// from `clock`, or -1 when the limit passed first.
template<typename Ready>
double openTime(QElapsedTimer &clock, QWidget *window, Ready ready)
{
    while (!ready()) {
        if (clock.elapsed() > kOpenLimitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The worst frame of a plain QListView of as many one-line rows, scrolled by `worstFrameOf`.
template<typename WorstFrame>
double plainListWorstFrame(int rows, QSize size, WorstFrame worstFrameOf)
{
    QStringList texts;
    for (int i = 0; i < rows; ++i)
        texts.append(QStringLiteral("Item %1").arg(i));
    QStringListModel model(texts);
    QListView view;
    view.setModel(&model);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    return worstFrameOf(&view);
}

} // namespace listbench
