#include "app/screens/timelines/lazycolumn.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Rows built at a time, and how close to the end (in pixels) the next batch is started.
constexpr int kBatch = 30;
constexpr int kMargin = 600;
} // namespace

LazyColumn::LazyColumn(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_inner = new QWidget;
    m_inner->setObjectName(QStringLiteral("lazyColumnInner"));
    m_column = new QVBoxLayout(m_inner);
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(10);
    m_column->addStretch();
    setWidget(m_inner);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleMore(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scheduleMore(); });
}

void LazyColumn::setRows(QWidget *header, int count, RowBuilder build)
{
    while (m_column->count() > 1) {
        QLayoutItem *item = m_column->takeAt(0);
        // NOTE: a row may be replaced from inside one of its own buttons' signals; it goes later.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_build = std::move(build);
    m_count = count;
    m_built = 0;
    if (header)
        m_column->insertWidget(0, header);
    buildMore();
}

void LazyColumn::buildAll()
{
    while (m_built < m_count)
        buildMore();
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    scheduleMore();
}

void LazyColumn::scheduleMore()
{
    if (m_scheduled || m_built >= m_count)
        return;
    const QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() - bar->value() > kMargin)
        return;
    // Built on a later turn: layouts settle first and no row is built inside a scroll event.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        const QScrollBar *bar = verticalScrollBar();
        if (m_built < m_count && bar->maximum() - bar->value() <= kMargin)
            buildMore();
    });
}

void LazyColumn::buildMore()
{
    const int end = std::min(m_count, m_built + kBatch);
    for (; m_built < end; ++m_built)
        m_column->insertWidget(m_column->count() - 1, m_build(m_built));
}
