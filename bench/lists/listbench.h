#pragma once

// What the long-list benchmarks share: the open-time measure, scrolling to the end a page at a time
// and the plain QListView floor.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAbstractScrollArea>
#include <QListView>
#include <QScrollBar>
#include <QString>
#include <QStringListModel>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <vector>

namespace listbench {

// A screen that does not open within this is reported as such and not scrolled.
constexpr qint64 kOpenLimitMs = 120000;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Processor time of the calling thread in milliseconds. A frame measured in it is the frame's own
// work, without the time the thread waited for a core on a loaded machine.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The wall clock of an open, and the processor time the opening thread spent since it started.
class OpenClock : public QElapsedTimer
{
public:
    void start()
    {
        QElapsedTimer::start();
        m_cpu = threadCpuMs();
    }
    double cpuMs() const { return threadCpuMs() - m_cpu; }

private:
    double m_cpu = 0;
};

// The processor time of each open of the screen being measured; reportScreen prints their median
// and clears them.
inline std::vector<double> g_openCpus;

// Waits until `ready` holds, lets pending layouts run and paints the window once; milliseconds
// from `clock`, or -1 when the limit passed first. The open's processor time goes to g_openCpus.
// `ready` is asked after every turn of the event loop: the open ends at the turn that shows the
// list, not after the work the program does in idle time after it.
// Kept out of line so that a profiler can count an open alone (callgrind --toggle-collect).
template<typename Ready>
[[gnu::noinline]] double openTime(OpenClock &clock, QWidget *window, Ready ready)
{
    while (!ready()) {
        if (clock.elapsed() > kOpenLimitMs)
            return -1;
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
            QThread::usleep(50);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
    const double wall = double(clock.nsecsElapsed()) / 1e6;
    g_openCpus.push_back(clock.cpuMs());
    return wall;
}

// The median processor time of the opens measured since the last call, which forgets them.
inline double takeOpenCpu()
{
    const double cpu = g_openCpus.empty() ? 0 : median(g_openCpus);
    g_openCpus.clear();
    return cpu;
}

// The time between two pages when a page key is held down (its repeat rate).
constexpr qint64 kIdleBetweenPagesMs = 33;

// What scrolling a list to the end cost: its slowest page in wall and processor time, the slowest
// turn of the event loop while the program was idle between two pages, and the number of pages.
struct Scroll
{
    double worst = 0;
    double worstCpu = 0;
    double worstIdle = 0;
    int pages = 0;
};

// The program idle as long as a held page key leaves it: its event loop turns (timers and
// deferred deletions run) until it has nothing left to do or that time is up. The slowest turn
// goes to `scroll`.
inline void idleBetweenPages(Scroll &scroll)
{
    QElapsedTimer idle;
    idle.start();
    bool working = true;
    int turns = 0;
    while (working && idle.elapsed() < kIdleBetweenPagesMs) {
        QElapsedTimer turn;
        turn.start();
        working = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scroll.worstIdle = std::max(scroll.worstIdle, double(turn.nsecsElapsed()) / 1e6);
        ++turns;
    }
    if (qEnvironmentVariableIsSet("BENCH_LISTS_FRAMES"))
        qInfo("  idle: %d turns in %.2f ms", turns, double(idle.nsecsElapsed()) / 1e6);
}

// Scrolls to the end a page at a time, painting each page. Before the first page and between two
// pages the program is idle (idleBetweenPages); that time is not part of a frame. A list that adds
// rows as its end comes near is followed until it stops.
inline Scroll scrollToEnd(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    Scroll scroll;
    bar->setValue(0);
    idleBetweenPages(scroll);
    while (scroll.pages < 100000 && bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        const double cpu = threadCpuMs();
        bar->setValue(bar->value() + bar->pageStep());
        // Rows a list builds on a later turn of the event loop count in the frame that asked.
        QCoreApplication::processEvents();
        area->viewport()->repaint();
        const double wall = double(frame.nsecsElapsed()) / 1e6;
        scroll.worst = std::max(scroll.worst, wall);
        scroll.worstCpu = std::max(scroll.worstCpu, threadCpuMs() - cpu);
        // BENCH_LISTS_FRAMES=1 prints every frame, to tell a steady cost from a few slow frames.
        if (qEnvironmentVariableIsSet("BENCH_LISTS_FRAMES"))
            qInfo("frame %d at %d of %d: %.2f ms, processor time %.2f ms", scroll.pages, bar->value(), bar->maximum(), wall,
                  threadCpuMs() - cpu);
        ++scroll.pages;
        idleBetweenPages(scroll);
    }
    return scroll;
}

// The line of one screen at one size: its floor, its open against the floor, and (when it was
// scrolled) its worst frame of scrolling against a plain QListView's, in wall and in processor time;
// `more` is appended as it is.
inline void reportScreen(const QString &screen, int rows, double floor, double open, const Scroll &list = {},
                         const Scroll &plain = {}, const QString &more = {})
{
    const double openCpu = takeOpenCpu();
    if (open < 0) {
        qInfo("%-14s %6d rows  floor %8.2f ms  open: not within %lld s", qPrintable(screen), rows, floor,
              kOpenLimitMs / 1000);
        return;
    }
    QString line = QString::asprintf("%-14s %6d rows  floor %8.2f ms  open %9.1f ms  (%6.1fx)  open processor time %7.1f ms  (%6.1fx)",
                                     qPrintable(screen), rows, floor, open, open / floor, openCpu, openCpu / floor);
    if (list.pages > 0)
        line += QString::asprintf("  worst of %4d frames %7.2f ms  plain QListView %6.2f ms  (%5.1fx)  processor time %6.2f ms "
                                  "against %5.2f ms (%4.1fx)  worst idle turn %6.2f ms",
                                  list.pages, list.worst, plain.worst, list.worst / plain.worst, list.worstCpu, plain.worstCpu,
                                  list.worstCpu / plain.worstCpu, list.worstIdle);
    qInfo("%s%s", qPrintable(line), qPrintable(more));
}

// A plain QListView of as many one-line rows as the list, scrolled to the end by scrollToEnd in a
// viewport of the same size.
inline Scroll plainListScroll(int rows, QSize size)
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
    return scrollToEnd(&view);
}

} // namespace listbench
