#include "platform/ui/longlist.h"

#include "platform/ui/firstpaint.h"
#include "platform/ui/listscrollbar.h"
#include "platform/ui/page.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

constexpr int kDefaultRowHeight = 56;
constexpr int kDefaultHeadingHeight = 32;
constexpr int kEdgeScroll = 24;
const char *const kRowProperty = "longListRow";
// More spares than a scroll step retires are of no use; a long jump retires more, and those go.
constexpr size_t kMaxSpareRows = 64;
// The rows out of view one idle turn makes or shows again at most, so that input waits on no more
// than those between two turns. A count rather than a time: how far the rows are made and
// measured after a step does not depend on how busy the machine is.
constexpr int kRowsPerIdleTurn = 2;

int measure(QWidget *widget, int width)
{
    widget->ensurePolished();
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (height < 0)
        height = widget->sizeHint().height();
    return std::max({height, widget->minimumHeight(), 0});
}

// The outline of the current row, drawn over it while the list has the keyboard focus.
class CurrentFrame final : public QWidget
{
public:
    explicit CurrentFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

} // namespace

LongList::LongList(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new ListScrollBar);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("longListContent"));
    // The content paints only its background, and its rows are placed from its top: when rows
    // measured in idle time make it taller or shorter, only what that uncovers is painted, not
    // the rows in view again.
    m_content->setAttribute(Qt::WA_StaticContents);
    setWidget(m_content);
    m_currentFrame = new CurrentFrame(m_content);
    m_hold.setSingleShot(true);
    m_hold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_hold, &QTimer::timeout, this, [this] { lift(); });
    m_prefetch.setSingleShot(true);
    m_prefetch.setInterval(0);
    connect(&m_prefetch, &QTimer::timeout, this, &LongList::idleLayout);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LongList::scrolled);
}

LongList::~LongList()
{
    // A model among the list's own children goes after the list is half gone: it must not
    // report to it any more.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_prefetch.stop();
}

void LongList::setModel(QAbstractItemModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelReset, this, &LongList::onReset);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &LongList::onReset);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &LongList::onReset);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LongList::onReset);
        connect(m_model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                    onMoved(start, row > start ? row - 1 : row);
                });
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &first, const QModelIndex &last) { onChanged(first.row(), last.row()); });
        connect(m_model, &QObject::destroyed, this, [this] {
            m_model = nullptr;
            onReset();
        });
    }
    onReset();
}

void LongList::setRowFactory(RowFactory factory)
{
    m_rowFactory = std::move(factory);
    // Rows of the factory before are not rows of this one.
    dropSpares();
    onReset();
}

void LongList::setHeadingFactory(HeadingFactory factory)
{
    m_headingFactory = std::move(factory);
    onReset();
}

void LongList::setRowBinder(RowBinder binder)
{
    m_rowBinder = std::move(binder);
    if (!m_rowBinder)
        dropSpares();
}

void LongList::setRowKind(RowKind kind)
{
    m_rowKind = std::move(kind);
    // Spares and rows were sorted by the kinds before.
    dropSpares();
    onReset();
}

QVariant LongList::kindOf(const QModelIndex &index) const
{
    return m_rowKind ? m_rowKind(index) : QVariant(0);
}

void LongList::dropSpares()
{
    for (const Spare &spare : m_spare)
        delete spare.row;
    m_spare.clear();
}

void LongList::setHeader(QWidget *header)
{
    if (m_header) {
        m_header->hide();
        m_header->setParent(nullptr);
        m_header->deleteLater();
    }
    m_header = header;
    if (m_header) {
        m_header->setParent(m_content);
        // A list not shown yet shows the header with itself: shown now, inside a page still being
        // made, it would be styled there and all over again once the page is in its window.
        if (m_content->isVisible() || m_header->isHidden())
            m_header->show();
    }
    m_offsetsDirty = true;
    relayout();
}

void LongList::setFooterSpace(int space)
{
    m_footerSpace = space;
    relayout();
}

void LongList::setPadding(int padding)
{
    m_padding = padding;
    forgetHeights();
    relayout();
}

void LongList::setTopPadding(int padding)
{
    m_topPadding = padding;
    m_offsetsDirty = true;
    relayout();
}

void LongList::setColumnGap(int gap)
{
    m_columnGap = gap;
    forgetHeights();
    relayout();
}

void LongList::setSpacing(int spacing)
{
    m_spacing = spacing;
    m_offsetsDirty = true;
    relayout();
}

void LongList::setSectionSpacing(int spacing)
{
    m_sectionSpacing = spacing;
    m_offsetsDirty = true;
    relayout();
}

void LongList::setMaximumContentWidth(int width)
{
    m_maxWidth = width;
    relayout();
}

void LongList::setFitsContent(bool fits)
{
    m_fitsContent = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Inside a card or a column it shows what is behind it, as a plain column of rows would; the
    // theme gives scroll areas the page colour, and leaves lists with this property see-through.
    // (A style sheet of the list's own would make every row it takes in be styled anew.)
    viewport()->setAutoFillBackground(!fits);
    setProperty("fitsContent", fits);
    // The theme's rules for the property reach the view and the content too, which the list
    // styled when it made them.
    for (QWidget *part : {static_cast<QWidget *>(this), viewport(), m_content}) {
        if (part->testAttribute(Qt::WA_WState_Polished)) {
            part->style()->unpolish(part);
            part->style()->polish(part);
        }
    }
    relayout();
}

void LongList::setColumns(int columns)
{
    m_columns = std::max(columns, 1);
    if (m_columns > 1)
        cancelDrag();
    forgetHeights();
    relayout();
}

void LongList::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_fitsContent) {
        QAbstractScrollArea *outer = outerArea();
        if (outer && outer != m_watchedOuter) {
            if (m_watchedOuter)
                disconnect(m_watchedOuter->verticalScrollBar(), nullptr, this, nullptr);
            m_watchedOuter = outer;
            connect(outer->verticalScrollBar(), &QScrollBar::valueChanged, this, &LongList::scrolled);
            connect(outer->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LongList::scheduleRelayout);
        }
    }
    // The rows of the first paint are made now; a column still placing its widgets is looked at
    // again after.
    if (m_laidOutHidden)
        relayout();
    scheduleRelayout();
}

void LongList::awaitPaint()
{
    if (m_awaitingPaint || !m_unpainted || !isVisible())
        return;
    m_awaitingPaint = true;
    // What is painted: the content of the area the rows are seen through (a scroll area's viewport
    // is covered by its content and gets no paint of its own).
    QWidget *painted = m_content;
    if (QAbstractScrollArea *outer = m_fitsContent ? outerArea() : nullptr) {
        auto *column = qobject_cast<QScrollArea *>(outer);
        painted = column && column->widget() ? column->widget() : outer->viewport();
    }
    afterFirstPaint(painted, [self = QPointer<LongList>(this)] {
        if (!self)
            return;
        self->m_awaitingPaint = false;
        self->m_unpainted = false;
        self->idleLayout();
    });
}

void LongList::moveEvent(QMoveEvent *event)
{
    QScrollArea::moveEvent(event);
    if (m_fitsContent)
        scheduleRelayout();
}

QAbstractScrollArea *LongList::outerArea() const
{
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

int LongList::firstScreenHeight() const
{
    if (QAbstractScrollArea *outer = outerArea())
        return outer->viewport()->height();
    // Not in a page yet: as much as the screen could show.
    return std::max(window()->height(), screen() ? screen()->size().height() : 0);
}

QRect LongList::shownContent() const
{
    if (!m_fitsContent)
        return QRect(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    QAbstractScrollArea *outer = outerArea();
    // Not placed yet: the first screenful is made, so that the list opens with rows in it.
    if (!isVisible() || !outer)
        return QRect(0, 0, m_content->width(), firstScreenHeight());
    // Not clipped to the list: the rows within the margins around the outer view are made too,
    // also while the list itself is still just below or above it.
    const QPoint shown = outer->viewport()->mapTo(window(), QPoint(0, 0));
    return QRect(shown - m_content->mapTo(window(), QPoint(0, 0)), outer->viewport()->size());
}

void LongList::setDragEnabled(bool enabled)
{
    m_dragEnabled = enabled;
    if (!enabled)
        cancelDrag();
}

QWidget *LongList::rowWidget(int row) const
{
    return row >= 0 && row < int(m_made.size()) ? m_made[size_t(row)].row : nullptr;
}

int LongList::madeRowCount() const
{
    return int(std::count_if(m_made.begin(), m_made.end(), [](const Made &made) { return made.row != nullptr; }));
}

int LongList::rowWidth() const
{
    const int available = viewport()->width();
    const int column = m_maxWidth > 0 ? std::min(available, m_maxWidth) : available;
    return std::max(1, column - 2 * m_padding);
}

int LongList::tileWidth() const
{
    const int width = rowWidth();
    const int gap = m_columnGap >= 0 ? m_columnGap : m_spacing;
    return m_columns > 1 ? std::max(1, (width - (m_columns - 1) * gap) / m_columns) : width;
}

int LongList::lineCount() const
{
    const int count = m_model ? m_model->rowCount() : 0;
    return (count + m_columns - 1) / m_columns;
}

int LongList::lastRowOfLine(int line) const
{
    const int count = m_model ? m_model->rowCount() : 0;
    return std::min(count - 1, (line + 1) * m_columns - 1);
}

int LongList::rowX() const
{
    const int available = viewport()->width();
    const int side = m_maxWidth > 0 ? std::max(0, (available - m_maxWidth) / 2) : 0;
    return side + m_padding;
}

int LongList::top() const
{
    return (m_topPadding >= 0 ? m_topPadding : m_padding) + (m_header ? m_headerHeight + m_spacing : 0);
}

std::vector<int> &LongList::heights()
{
    std::vector<int> &measured = m_heightsByWidth[tileWidth()];
    const size_t count = m_model ? size_t(m_model->rowCount()) : 0;
    if (measured.size() != count)
        measured.assign(count, -1);
    return measured;
}

QString LongList::sectionOf(int row) const
{
    if (row >= 0 && size_t(row) < m_sections.size())
        return m_sections[size_t(row)];
    return m_model->index(row, 0).data(SectionRole).toString();
}

void LongList::readSections()
{
    const int count = m_model ? m_model->rowCount() : 0;
    m_sections.assign(size_t(count), QString());
    for (int row = 0; row < count; ++row)
        m_sections[size_t(row)] = m_model->index(row, 0).data(SectionRole).toString();
}

bool LongList::hasHeading(int row) const
{
    if (!m_headingFactory || m_columns > 1)
        return false;
    const QString section = sectionOf(row);
    return !section.isEmpty() && (row == 0 || sectionOf(row - 1) != section);
}

int LongList::headingHeight(const QString &section)
{
    const std::map<QString, int> &known = m_headingHeightsByWidth[rowWidth()];
    if (const auto it = known.find(section); it != known.end())
        return it->second;
    return known.empty() ? kDefaultHeadingHeight : known.begin()->second;
}

void LongList::ensureOffsets()
{
    const int width = tileWidth();
    if (!m_offsetsDirty && m_offsetsWidth == width)
        return;
    std::vector<int> &measured = heights();
    // Rows not measured yet count as the mean of those that are.
    qint64 sum = 0;
    int known = 0;
    for (int height : measured) {
        if (height >= 0) {
            sum += height;
            ++known;
        }
    }
    const int estimate = known > 0 ? int(sum / known) : kDefaultRowHeight;
    m_anyMeasured = known > 0;
    const int lines = m_columns > 1 ? lineCount() : int(measured.size());
    m_offsets.assign(size_t(lines) + 1, 0);
    for (int line = 0; line < lines; ++line) {
        int tallest = 0;
        for (int row = firstRowOfLine(line); row <= lastRowOfLine(line); ++row)
            tallest = std::max(tallest, measured[size_t(row)] >= 0 ? measured[size_t(row)] : estimate);
        int slot = tallest + m_spacing;
        const int first = firstRowOfLine(line);
        if (hasHeading(first))
            slot += headingHeight(sectionOf(first));
        if (m_columns == 1 && first > 0 && sectionOf(first) != sectionOf(first - 1))
            m_offsets[size_t(line)] += m_sectionSpacing;
        m_offsets[size_t(line) + 1] = m_offsets[size_t(line)] + slot;
    }
    m_offsetsDirty = false;
    m_offsetsWidth = width;
}

int LongList::lineAtContentY(int y) const
{
    if (m_offsets.size() < 2)
        return -1;
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), y - top());
    const int line = int(it - m_offsets.begin()) - 1;
    return std::clamp(line, 0, int(m_offsets.size()) - 2);
}

void LongList::relayout()
{
    if (m_inLayout)
        return;
    // A page fills its lists while it is being made, often more than once and at a width it does
    // not have yet: its lists make no rows until it is placed in a window.
    if (QWidget *page = unplacedPage()) {
        if (m_unplacedPage != page) {
            if (m_unplacedPage)
                m_unplacedPage->removeEventFilter(this);
            m_unplacedPage = page;
            page->installEventFilter(this);
        }
        m_laidOutHidden = true;
        return;
    }
    m_laidOutHidden = false;
    awaitPaint();
    m_inLayout = true;
    m_prefetchWanted = false;
    const int count = m_model && m_rowFactory ? m_model->rowCount() : 0;
    if (int(m_made.size()) != count) {
        retireAll();
        m_made.assign(size_t(count), Made{});
    }
    showScrollBarAhead(count);
    const int scrolledTo = verticalScrollBar()->value();
    const int width = rowWidth();
    const int x = rowX();
    if (m_header) {
        const int height = measure(m_header, width);
        if (height != m_headerHeight)
            m_offsetsDirty = true;
        m_headerHeight = height;
        m_header->setGeometry(x, m_topPadding >= 0 ? m_topPadding : m_padding, width, height);
    }
    if (count > 0) {
        // Rows made in a pass may measure other than their estimate and push later rows out of
        // view or pull new ones in; a few passes settle it.
        for (int pass = 0; pass < 4; ++pass) {
            bool changed = false;
            layoutPass(changed);
            if (!changed)
                break;
        }
        ensureOffsets();
        for (int row = 0; row < count; ++row) {
            if (m_made[size_t(row)].row)
                place(row, m_made[size_t(row)]);
        }
    }
    ensureOffsets();
    int total = top() + (count > 0 ? m_offsets.back() - m_spacing : 0) + m_padding + m_footerSpace;
    if (count == 0 && m_header)
        total = (m_topPadding >= 0 ? m_topPadding : m_padding) + m_headerHeight + m_padding + m_footerSpace;
    if (m_fitsContent) {
        m_content->resize(viewport()->width(), total);
        setFixedHeight(total);
    } else {
        m_content->resize(viewport()->width(), std::max(total, viewport()->height()));
    }
    m_inLayout = false;
    updateCurrentFrame();
    // A widget shown is painted by an update it posts for the rectangle it had then, which for a
    // new row is its size hint at the top of the list. Posted, that update would come after the
    // paint of this step, or (for rows made in idle time) after the paint of the step that scrolls
    // them into view, and paint the rows in view again; sent now, it is part of the paint to come.
    // Not inside a resize of the view (the scroll bar coming or going as a page opens): sent
    // there, the updates are painted once more after the paint to come, which already shows the
    // rows; posted, they are taken into it.
    if (m_shownInLayout) {
        m_shownInLayout = false;
        if (!m_resizing)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
    if (verticalScrollBar()->value() != scrolledTo)
        scheduleRelayout();
    if ((m_prefetchWanted || m_prepareMore) && !m_prefetch.isActive() && !m_awaitingPaint)
        m_prefetch.start();
}

void LongList::showScrollBarAhead(int count)
{
    if (m_fitsContent || count == 0 || !isVisible() || verticalScrollBar()->isVisible() ||
        verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        return;
    // Well past the view by its estimate: a list that may still fit shows no bar it would then
    // hide again.
    ensureOffsets();
    const int estimated = top() + m_offsets.back() + m_padding + m_footerSpace;
    if (estimated <= 2 * viewport()->height())
        return;
    // The scroll area shows a bar for a range on a later turn of the event loop, unless its
    // children are laid out again now, which setting the policy does.
    verticalScrollBar()->setRange(0, estimated - viewport()->height());
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void LongList::idleLayout()
{
    m_idle = true;
    m_idleRowsLeft = kRowsPerIdleTurn;
    m_prepared = m_prepareMore && m_rowPreparer && m_rowPreparer();
    if (!m_prepared)
        m_prepareMore = false;
    relayout();
    m_prepared = false;
    m_idle = false;
}

void LongList::scrolled()
{
    // A step may scroll again while it lays out (the content grew above the view); the outer step
    // is still a step.
    const bool outer = !m_scrolling;
    m_scrolling = true;
    relayout();
    if (outer)
        m_scrolling = false;
}

void LongList::layoutPass(bool &changed)
{
    ensureOffsets();
    std::vector<int> &measured = heights();
    const QRect shown = shownContent();
    const int viewTop = shown.top();
    const int page = std::max(shown.height(), 1);
    // Half a page above and a page below are made too, so that scrolling on finds rows ready.
    // Nothing is shown: nothing is made.
    const int from = viewTop - page / 2;
    const int to = viewTop + 2 * page;
    const bool none = shown.isEmpty() || to < 0 || from > m_content->height();
    const int first = none ? 0 : rowAtContentY(from);
    const int last = none ? -1 : lastRowOfLine(lineAtContentY(to));
    const int firstShown = none ? 0 : rowAtContentY(viewTop);
    const int lastShown = none || viewTop + page < 0 ? -1 : lastRowOfLine(lineAtContentY(viewTop + page));
    // A list inside a page keeps its first screenful made wherever the page is scrolled to: a short
    // list is then whole as soon as it has a model, before the page has placed it.
    int firstScreen = -1;
    if (m_fitsContent && !m_offsets.empty() && m_offsets.size() > 1) {
        firstScreen = lastRowOfLine(lineAtContentY(top() + firstScreenHeight()));
    }
    for (int row = 0; row < int(m_made.size()); ++row) {
        Made &made = m_made[size_t(row)];
        if (made.row && (row < first || row > last) && row > firstScreen && !(m_drag.active && row == m_drag.row))
            retire(made, true);
    }
    // With nothing measured yet, the top line is made first, so that the rows made next are made
    // on its measure.
    std::vector<int> toMake;
    for (int row = 0; row <= firstScreen; ++row) {
        if (row < first || row > last)
            toMake.push_back(row);
    }
    for (int row = first; row >= 0 && row <= last; ++row)
        toMake.push_back(row);
    std::sort(toMake.begin(), toMake.end());
    if (!m_anyMeasured && !toMake.empty()) {
        const int lastOfLine = lastRowOfLine(lineOf(toMake.front()));
        const auto end = std::upper_bound(toMake.begin(), toMake.end(), lastOfLine);
        if (end != toMake.end()) {
            toMake.erase(end, toMake.end());
            changed = true;
        }
    }
    // The rows in view first, then those below it and then those above it, each from the nearest:
    // an idle turn makes only a few, and a list is mostly scrolled down.
    const auto rank = [firstShown, lastShown](int row) { return row < firstShown ? 2 : row > lastShown ? 1 : 0; };
    std::stable_sort(toMake.begin(), toMake.end(), [&rank](int a, int b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return rank(a) == 2 ? a > b : a < b;
    });
    const int width = rowWidth();
    for (const int row : toMake) {
        Made &made = m_made[size_t(row)];
        // Rows off the view are made in idle time, two per turn, once the list has been painted;
        // a list inside a page, or one asked to, waits for that paint before it makes any. In an
        // idle turn the preparer worked in, the rows that need the factory wait for the next.
        const bool offView = row < firstShown || row > lastShown;
        if (!made.row && offView &&
            (m_scrolling || m_inViewFirst || (m_awaitingPaint && (m_fitsContent || m_aroundAfterPaint)) ||
             (m_idle ? m_prepared || m_idleRowsLeft <= 0 : !m_unpainted))) {
            m_prefetchWanted = true;
            continue;
        }
        if (!made.row) {
            made = make(row);
            if (offView && m_idle)
                --m_idleRowsLeft;
        }
        if (!made.row)
            continue;
        if ((made.heading != nullptr) != hasHeading(row)) {
            if (made.heading) {
                made.heading->hide();
                made.heading->setParent(nullptr);
                made.heading->deleteLater();
                made.heading = nullptr;
            } else if (QWidget *heading = m_headingFactory(sectionOf(row))) {
                heading->setParent(m_content);
                heading->show();
                m_shownInLayout = true;
                made.heading = heading;
            }
            changed = true;
            m_offsetsDirty = true;
        }
        if (made.heading) {
            int &known = m_headingHeightsByWidth[width][sectionOf(row)];
            const int height = measure(made.heading, width);
            if (known != height) {
                known = height;
                changed = true;
                m_offsetsDirty = true;
            }
        }
        if (measured[size_t(row)] < 0) {
            measured[size_t(row)] = measure(made.row, tileWidth());
            changed = true;
            m_offsetsDirty = true;
        }
    }
}

void LongList::place(int row, Made &made)
{
    const int width = tileWidth();
    const int x = rowX() + (row % m_columns) * (width + (m_columnGap >= 0 ? m_columnGap : m_spacing));
    int y = top() + m_offsets[size_t(lineOf(row))];
    if (made.heading) {
        const int height = headingHeight(sectionOf(row));
        made.heading->setGeometry(x, y, width, height);
        y += height;
    }
    int height = heights()[size_t(row)];
    // Not measured yet (a row about to be shown): the room its line has now.
    if (height < 0)
        height = std::max(0, top() + m_offsets[size_t(lineOf(row)) + 1] - m_spacing - y);
    if (m_drag.active && row == m_drag.row)
        y = std::clamp(m_drag.pointerY - m_drag.grabY, 0, std::max(0, m_content->height() - height));
    else
        y += shiftOf(row);
    made.row->setProperty(kRowProperty, row);
    made.row->setGeometry(x, y, width, std::max(height, 0));
}

LongList::Made LongList::make(int row)
{
    m_shownInLayout = true;
    Made made;
    const QModelIndex index = m_model->index(row, 0);
    made.kind = kindOf(index);
    made.row = reuse(made.kind, index);
    if (!made.row) {
        made.row = m_rowFactory(index);
        if (!made.row)
            return made;
        m_prepareMore = bool(m_rowPreparer);
        made.row->setParent(m_content);
        watch(made.row);
    }
    if (hasHeading(row)) {
        made.heading = m_headingFactory(sectionOf(row));
        if (made.heading)
            made.heading->setParent(m_content);
    }
    // Placed before it is shown: shown first, a new row would take the size of its hint at the
    // top of the list, and moving it from there would paint whatever of that the view shows.
    place(row, made);
    made.row->show();
    if (made.heading)
        made.heading->show();
    return made;
}

QWidget *LongList::reuse(const QVariant &kind, const QModelIndex &index)
{
    if (!kind.isValid())
        return nullptr;
    // The latest spare of the kind first: the rows it showed were nearest.
    for (auto it = m_spare.rbegin(); it != m_spare.rend(); ++it) {
        if (it->kind != kind)
            continue;
        QWidget *spare = it->row;
        if (m_rowBinder(spare, index)) {
            m_spare.erase(std::next(it).base());
            return spare;
        }
    }
    return nullptr;
}

void LongList::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void LongList::retire(Made &made, bool outOfView)
{
    // A row may be the sender of the change that retires it, so it goes once control is back in
    // the event loop; taken off the list at once, it is no longer found among its rows. A row that
    // only scrolled out of view, and holds neither the focus nor the mouse, goes at once: taking a
    // styled widget out of its window would style it all over again, which a scroll step cannot
    // afford.
    const auto busy = [](QWidget *widget) {
        QWidget *focus = QApplication::focusWidget();
        QWidget *grabber = QWidget::mouseGrabber();
        return (focus && widget->isAncestorOf(focus)) || (grabber && widget->isAncestorOf(grabber));
    };
    for (QWidget *widget : {made.row, made.heading}) {
        if (!widget)
            continue;
        const bool inUse = busy(widget);
        // The focus in a row that goes stays with the list. Hidden with the focus, the row would
        // hand it on to the next row's control, and the list would scroll back to show that one.
        if (QWidget *focus = QApplication::focusWidget(); focus && widget->isAncestorOf(focus)) {
            m_focusFromRow = true;
            setFocus(Qt::OtherFocusReason);
            m_focusFromRow = false;
        }
        // Spares are only rows that left the view: a row retired because its record changed may
        // be the sender of that change, and must not be shown again as another record at once.
        if (outOfView && m_rowBinder && widget == made.row && made.kind.isValid() && !inUse) {
            widget->hide();
            m_spare.push_back(Spare{made.kind, widget});
            if (m_spare.size() > kMaxSpareRows) {
                delete m_spare.front().row;
                m_spare.erase(m_spare.begin());
            }
            continue;
        }
        if (m_scrolling && !inUse) {
            delete widget;
            continue;
        }
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    made = Made{};
}

void LongList::retireAll()
{
    for (Made &made : m_made)
        retire(made);
}

void LongList::forgetHeights()
{
    m_heightsByWidth.clear();
    m_headingHeightsByWidth.clear();
    m_offsetsDirty = true;
}

int LongList::madeRowOf(QObject *watched) const
{
    for (QObject *object = watched; object; object = object->parent()) {
        if (object->parent() == m_content) {
            const QVariant row = object->property(kRowProperty);
            return row.isValid() ? row.toInt() : -1;
        }
    }
    return -1;
}

void LongList::scheduleRelayout()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        // A second look once rows exist makes those in view; the rest wait for idle time.
        m_inViewFirst = m_anyMeasured;
        relayout();
        m_inViewFirst = false;
    });
}

void LongList::onReset()
{
    // A list filled for the first time is a list being opened.
    if (m_made.empty())
        m_unpainted = true;
    cancelDrag();
    retireAll();
    m_made.clear();
    readSections();
    forgetHeights();
    const int count = m_model ? m_model->rowCount() : 0;
    if (m_current >= count)
        m_current = -1;
    relayout();
}

void LongList::onMoved(int from, int to)
{
    const auto rotate = [from, to](auto &values) {
        if (from < 0 || to < 0 || size_t(std::max(from, to)) >= values.size())
            return;
        if (from < to)
            std::rotate(values.begin() + from, values.begin() + from + 1, values.begin() + to + 1);
        else
            std::rotate(values.begin() + to, values.begin() + from, values.begin() + from + 1);
    };
    rotate(m_made);
    rotate(m_sections);
    for (auto &[width, measured] : m_heightsByWidth)
        rotate(measured);
    if (m_current == from)
        m_current = to;
    else if (from < to && m_current > from && m_current <= to)
        --m_current;
    else if (to < from && m_current >= to && m_current < from)
        ++m_current;
    m_offsetsDirty = true;
    relayout();
}

void LongList::onChanged(int first, int last)
{
    for (int row = std::max(first, 0); row <= last && row < int(m_sections.size()); ++row)
        m_sections[size_t(row)] = m_model->index(row, 0).data(SectionRole).toString();
    for (int row = std::max(first, 0); row <= last && row < int(m_made.size()); ++row) {
        if (m_drag.row == row)
            cancelDrag();
        retire(m_made[size_t(row)]);
        for (auto &[width, measured] : m_heightsByWidth) {
            if (size_t(row) < measured.size())
                measured[size_t(row)] = -1;
        }
    }
    m_offsetsDirty = true;
    relayout();
}

void LongList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Hidden in a window on screen (being shown, or on a covered page): the show event lays the
    // list out where it is in view.
    if (!isVisible() && window()->isVisible()) {
        m_laidOutHidden = true;
        return;
    }
    // Only the height changed (a list that fits its content grows as rows scrolled into view are
    // measured; a taller window): as on a scroll step, the rows in view are made now and those
    // around them in idle time.
    m_inViewFirst = event->oldSize().width() == event->size().width();
    m_resizing = true;
    relayout();
    m_resizing = false;
    m_inViewFirst = false;
    // Inside a column, the column may still be placing its other widgets; look again after.
    if (m_fitsContent)
        scheduleRelayout();
}

void LongList::scrollToRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    if (m_fitsContent) {
        scrollOuterToRow(row);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    // Rows made on the way are measured and may move the row a little, so look again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ensureOffsets();
        const int y = top() + m_offsets[size_t(lineOf(row))];
        const int bottom = top() + m_offsets[size_t(lineOf(row)) + 1] - m_spacing;
        if (y < bar->value())
            bar->setValue(y - m_padding);
        else if (bottom > bar->value() + viewport()->height())
            bar->setValue(bottom - viewport()->height() + m_padding);
        else
            break;
        relayout();
    }
}

void LongList::scrollOuterToRow(int row)
{
    // A list that fits its content is scrolled by the scroll area it sits in.
    auto *outer = qobject_cast<QScrollArea *>(outerArea());
    if (!outer || !outer->widget() || !outer->widget()->isAncestorOf(this))
        return;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The column takes the list's new height first, so that it can scroll as far as the row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ensureOffsets();
        const int y = top() + m_offsets[size_t(row)];
        const int height = m_offsets[size_t(row) + 1] - m_offsets[size_t(row)] - m_spacing;
        const QPoint at = m_content->mapTo(outer->widget(), QPoint(0, y));
        const int before = outer->verticalScrollBar()->value();
        outer->ensureVisible(at.x(), at.y() + height / 2, 0, height / 2 + m_spacing);
        if (outer->verticalScrollBar()->value() == before)
            break;
        relayout();
    }
}

void LongList::setCurrentRow(int row)
{
    const int count = m_model ? m_model->rowCount() : 0;
    row = count > 0 ? std::clamp(row, 0, count - 1) : -1;
    if (row == m_current)
        return;
    scrollToRow(row);
    setCurrentInPlace(row);
}

void LongList::setCurrentInPlace(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    updateCurrentFrame();
    Q_EMIT currentRowChanged(row);
}

void LongList::updateCurrentFrame()
{
    QWidget *row = rowWidget(m_current);
    if (!row || !hasFocus()) {
        m_currentFrame->hide();
        return;
    }
    // Kept inside the content: a row that touches its edges (a list without padding) would
    // otherwise lose the outline's sides there.
    m_currentFrame->setGeometry(row->geometry().adjusted(-2, -2, 2, 2).intersected(m_content->rect()));
    m_currentFrame->show();
    // Raising the outline paints the row under it again: it is raised only when a widget stacked
    // above it (a row made since, the row being dragged) covers some of it.
    const QObjectList &children = m_content->children();
    const auto frame = std::find(children.begin(), children.end(), m_currentFrame);
    const bool covered = std::any_of(frame == children.end() ? frame : std::next(frame), children.end(), [this](QObject *child) {
        auto *widget = qobject_cast<QWidget *>(child);
        return widget && !widget->isHidden() && widget->geometry().intersects(m_currentFrame->geometry());
    });
    if (covered)
        m_currentFrame->raise();
}

void LongList::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    if (m_current < 0 && m_model && m_model->rowCount() > 0) {
        if (m_fitsContent || m_focusFromRow || event->reason() == Qt::MouseFocusReason) {
            // Taking the focus scrolls nothing around the list, nor does taking it back from a row
            // that left the view, nor a press (the focus comes before the press reaches what was
            // pressed; a pressed row then becomes current): the first row shown becomes current.
            ensureOffsets();
            setCurrentInPlace(rowAtContentY(std::max(0, shownContent().top())));
        } else {
            setCurrentRow(rowAtContentY(verticalScrollBar()->value()));
        }
    }
    updateCurrentFrame();
}

void LongList::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    updateCurrentFrame();
}

void LongList::keyPressEvent(QKeyEvent *event)
{
    const int count = m_model ? m_model->rowCount() : 0;
    if (m_drag.active && event->key() == Qt::Key_Escape) {
        cancelDrag();
        return;
    }
    if (count == 0) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    const int page = std::max(1, viewport()->height());
    const int currentY = m_current >= 0 ? top() + m_offsets[size_t(lineOf(m_current))] : verticalScrollBar()->value();
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(m_current < 0 ? 0 : m_current - m_columns);
        break;
    case Qt::Key_Down:
        setCurrentRow(m_current + m_columns);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_columns == 1) {
            QScrollArea::keyPressEvent(event);
            return;
        }
        setCurrentRow(std::max(m_current, 0) + (event->key() == Qt::Key_Left ? -1 : 1));
        break;
    case Qt::Key_Home:
        setCurrentRow(0);
        break;
    case Qt::Key_End:
        setCurrentRow(count - 1);
        break;
    case Qt::Key_PageUp:
        setCurrentRow(rowAtContentY(currentY - page));
        break;
    case Qt::Key_PageDown:
        setCurrentRow(rowAtContentY(currentY + page));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current >= 0)
            Q_EMIT rowActivated(m_current);
        break;
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

QWidget *LongList::unplacedPage() const
{
    QWidget *top = window();
    return top != this && !top->isVisible() && !top->parentWidget() && qobject_cast<Page *>(top) ? top : nullptr;
}

bool LongList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_unplacedPage) {
        if (event->type() == QEvent::ParentChange) {
            m_unplacedPage->removeEventFilter(this);
            m_unplacedPage = nullptr;
            // In a window on screen, the page is laid out and shown next, and the list with it;
            // in one that is not, the rows are made now.
            if (m_laidOutHidden && !window()->isVisible())
                relayout();
        }
        return false;
    }
    if (watched == widget() || watched == viewport())
        return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::LayoutRequest) {
        // A row whose content changed size (a photo arrived, a text grew) is measured again.
        auto *row = qobject_cast<QWidget *>(watched);
        if (row && row->parent() == m_content) {
            const int index = madeRowOf(row);
            std::vector<int> &measured = heights();
            if (index >= 0 && size_t(index) < measured.size() && measured[size_t(index)] >= 0 &&
                measure(row, tileWidth()) != measured[size_t(index)]) {
                measured[size_t(index)] = -1;
                m_offsetsDirty = true;
                scheduleRelayout();
            }
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && hasFocus()) {
        // A press on a part that leaves the focus with the list (a tool button) makes its row
        // current where it stands: scrolling now would move the row from under the pointer.
        if (const int row = madeRowOf(watched); row >= 0)
            setCurrentInPlace(row);
    }
    if (!m_dragEnabled || m_columns > 1)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !m_drag.active) {
            const int row = madeRowOf(watched);
            if (row >= 0) {
                beginHold(row, qobject_cast<QWidget *>(watched), mouse->globalPosition().toPoint());
                if (watched->property("dragHandle").toBool()) {
                    m_hold.stop();
                    lift();
                    return true;
                }
            }
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_drag.active) {
            follow(mouse->globalPosition().toPoint());
            return true;
        }
        if (m_hold.isActive() && (mouse->globalPosition().toPoint() - m_drag.pressGlobal).manhattanLength() >=
                                     QGuiApplication::styleHints()->startDragDistance())
            m_hold.stop();
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag.active) {
            drop();
            return true;
        }
        m_hold.stop();
        return false;
    default:
        return false;
    }
}

void LongList::beginHold(int row, QWidget *pressed, const QPoint &global)
{
    // A press on a child reaches the row too; the first one counts.
    if (m_hold.isActive() && m_drag.row == row)
        return;
    m_drag = Drag{};
    m_drag.row = row;
    m_drag.pressed = pressed;
    m_drag.pressGlobal = global;
    m_hold.start();
}

void LongList::lift()
{
    QWidget *row = rowWidget(m_drag.row);
    if (!row || !m_model) {
        m_drag = Drag{};
        return;
    }
    // The press that became a drag must not end as a click on what was pressed.
    if (auto *button = qobject_cast<QAbstractButton *>(m_drag.pressed.data()))
        button->setDown(false);
    m_drag.active = true;
    m_drag.target = m_drag.row;
    m_drag.pointerY = m_content->mapFromGlobal(m_drag.pressGlobal).y();
    m_drag.grabY = m_drag.pointerY - row->y();
    auto *shadow = new QGraphicsDropShadowEffect(row);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 80));
    row->setGraphicsEffect(shadow);
    row->raise();
    Q_EMIT dragStarted(m_drag.row);
}

void LongList::follow(const QPoint &global)
{
    const int atViewport = viewport()->mapFromGlobal(global).y();
    QScrollBar *bar = verticalScrollBar();
    if (atViewport < kEdgeScroll)
        bar->setValue(bar->value() - kEdgeScroll);
    else if (atViewport > viewport()->height() - kEdgeScroll)
        bar->setValue(bar->value() + kEdgeScroll);
    m_drag.pointerY = m_content->mapFromGlobal(global).y();
    m_drag.target = dragTarget();
    relayout();
}

int LongList::dragTarget() const
{
    const int from = m_drag.row;
    const QString section = sectionOf(from);
    int first = from;
    while (first > 0 && sectionOf(first - 1) == section)
        --first;
    int last = from;
    const int count = m_model->rowCount();
    while (last + 1 < count && sectionOf(last + 1) == section)
        ++last;
    // The row takes the place under the pointer, as the places were before the drag.
    return std::clamp(rowAtContentY(m_drag.pointerY), first, last);
}

int LongList::shiftOf(int row) const
{
    if (!m_drag.active || row == m_drag.row)
        return 0;
    const int from = m_drag.row;
    const int to = m_drag.target;
    QWidget *dragged = rowWidget(from);
    const int room = (dragged ? dragged->height() : 0) + m_spacing;
    if (from < to && row > from && row <= to)
        return -room;
    if (to < from && row >= to && row < from)
        return room;
    return 0;
}

void LongList::drop()
{
    const int from = m_drag.row;
    const int to = m_drag.target;
    cancelDrag();
    if (to >= 0 && to != from && m_model)
        m_model->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
}

void LongList::cancelDrag()
{
    m_hold.stop();
    const bool wasActive = m_drag.active;
    if (QWidget *row = wasActive ? rowWidget(m_drag.row) : nullptr)
        row->setGraphicsEffect(nullptr);
    m_drag = Drag{};
    if (wasActive)
        relayout();
}

} // namespace ui
