#pragma once

#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

class QAbstractItemModel;

namespace ui {

// The one list for lists that grow with the trip. Rows come from a list model; only the rows in
// view (and half a page above, a page below) exist as widgets, each made by the screen's row
// factory, placed by hand at heights measured once per width. Once the list has been painted, the
// rows off the view come in idle time, two per turn of the event loop. Rows of a model section get
// a heading above the first of them. A current row follows the arrow keys, Home, End and the page
// keys; Return activates it. With dragging on, pressing and holding anywhere on a row lifts it: it
// follows the pointer, the rows of its section make room, and on release the row is moved in the
// model, which then reports rowsMoved. A widget of a row with the property "dragHandle" set lifts
// the row at once when pressed. With a row binder, rows that a scroll step takes out of view are
// kept and shown again with records of their kind scrolled into view, so that scrolling makes few
// widgets.
class LongList : public QScrollArea
{
    Q_OBJECT
public:
    // The model role that names a row's section; rows of one section are contiguous.
    static constexpr int SectionRole = Qt::UserRole + 2;

    using RowFactory = std::function<QWidget *(const QModelIndex &index)>;
    using HeadingFactory = std::function<QWidget *(const QString &section)>;
    // The kind of row a record needs: rows of one kind have the same widgets, so a row is shown
    // again only with records of its own kind. A null kind marks a row that is never shown again
    // with another record. Without a kind function every row is of one kind.
    using RowKind = std::function<QVariant(const QModelIndex &index)>;
    // Shows the record at index in a row of its kind the factory made before for another record;
    // false when that row cannot take another record now (it is still busy with its own), and
    // another spare or a new row is used. A binder changes what the row's widgets show, not which
    // widgets it has.
    using RowBinder = std::function<bool(QWidget *row, const QModelIndex &index)>;
    // Does one small piece of the work of rows to come (a row made ahead, hidden) in idle time;
    // true when it did some. After the factory made a row, the list calls it once per idle turn
    // until it does nothing, and rows out of view that need the factory wait until then, so that
    // an idle turn never makes a whole new row and its piece of work besides.
    using RowPreparer = std::function<bool()>;

    explicit LongList(QWidget *parent = nullptr);
    ~LongList() override;

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }
    void setRowFactory(RowFactory factory);
    void setHeadingFactory(HeadingFactory factory);
    void setRowBinder(RowBinder binder);
    void setRowKind(RowKind kind);
    void setRowPreparer(RowPreparer preparer) { m_rowPreparer = std::move(preparer); }
    // A widget above the rows (an introduction, an empty-list note); the list takes it.
    void setHeader(QWidget *header);
    QWidget *header() const { return m_header; }
    // Room left below the last row, so that a floating button never covers it.
    void setFooterSpace(int space);
    void setPadding(int padding);
    // Room above the header or first row, when it differs from the padding of the other sides.
    void setTopPadding(int padding);
    void setSpacing(int spacing);
    // Room added above the first row of every section but the first, on top of the spacing.
    void setSectionSpacing(int spacing);
    void setMaximumContentWidth(int width);
    void setDragEnabled(bool enabled);
    // Makes the list as tall as its rows and leaves scrolling to the scroll area it sits in; rows
    // are still made only where that scroll area shows them.
    void setFitsContent(bool fits);
    // Lays the rows out as tiles, this many to a line of equal widths (spacing between them too);
    // a line is as tall as its tallest tile. Tiles have no section headings and are not dragged.
    void setColumns(int columns);
    int columns() const { return m_columns; }
    // The gap between two tiles of a line, when it differs from the spacing between lines.
    void setColumnGap(int gap);
    // An opening list makes the rows in view for its first paint and those around them after it,
    // as a list that fits its content always does.
    void setRowsAroundAfterFirstPaint(bool after) { m_aroundAfterPaint = after; }

    // The widget of a row, or null when the row is out of view and so not made.
    QWidget *rowWidget(int row) const;
    int madeRowCount() const;
    // Rows out of view kept for the binder.
    int spareRowCount() const { return int(m_spare.size()); }
    void scrollToRow(int row);
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool isDragging() const { return m_drag.active; }

Q_SIGNALS:
    void currentRowChanged(int row);
    void rowActivated(int row);
    // Emitted once a held row lifts, before it follows the pointer.
    void dragStarted(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Made
    {
        QWidget *row = nullptr;
        QWidget *heading = nullptr;
        // The kind of the record the row shows, read when it was made or last bound.
        QVariant kind;
    };
    struct Spare
    {
        QVariant kind;
        QWidget *row = nullptr;
    };
    struct Drag
    {
        int row = -1;
        QPoint pressGlobal;
        QPointer<QWidget> pressed;
        int grabY = 0;
        int pointerY = 0;
        int target = -1;
        bool active = false;
    };

    int rowWidth() const;
    // The width a row is measured and placed at: the row's, or a tile's in a grid.
    int tileWidth() const;
    int lineOf(int row) const { return m_columns > 1 ? row / m_columns : row; }
    int lineCount() const;
    int firstRowOfLine(int line) const { return line * m_columns; }
    int lastRowOfLine(int line) const;
    void readSections();
    int rowX() const;
    int top() const;
    std::vector<int> &heights();
    int estimatedHeight() const;
    int headingHeight(const QString &section);
    bool hasHeading(int row) const;
    QString sectionOf(int row) const;
    void ensureOffsets();
    int lineAtContentY(int y) const;
    // The first row of the line at y.
    int rowAtContentY(int y) const { return firstRowOfLine(lineAtContentY(y)); }
    // The part of the content in view, in content coordinates; for a list that fits its content,
    // the outer view itself, which may reach past the list or lie wholly above or below it.
    QRect shownContent() const;
    // The height of the first screenful of a list inside a page.
    int firstScreenHeight() const;
    QAbstractScrollArea *outerArea() const;
    // The page the list is on while it is still being made (not in a window nor shown), or null.
    QWidget *unplacedPage() const;
    void scrollOuterToRow(int row);
    void relayout();
    // A list sure to overflow its view shows its scroll bar before it measures a row: shown after,
    // the bar narrows the view and every row made is measured again.
    void showScrollBarAhead(int count);
    // The layout of a scroll step: rows near the view wait for the idle time after it.
    void scrolled();
    // The layout of idle time: after a scroll step, and after the first paint.
    void idleLayout();
    void layoutPass(bool &changed);
    void place(int row, Made &made);
    Made make(int row);
    QWidget *reuse(const QVariant &kind, const QModelIndex &index);
    QVariant kindOf(const QModelIndex &index) const;
    void dropSpares();
    // A row out of view may be kept for the binder; one whose record changed never is.
    void retire(Made &made, bool outOfView = false);
    void retireAll();
    void forgetHeights();
    void watch(QWidget *widget);
    int madeRowOf(QObject *watched) const;
    void scheduleRelayout();
    // Until the list is painted on screen, the rows of its first screenful that lie off the view
    // and its margins wait for the turn after that paint, so that showing a page costs the rows
    // it shows.
    void awaitPaint();
    void updateCurrentFrame();
    // Makes a row current without scrolling to it.
    void setCurrentInPlace(int row);

    void onReset();
    void onMoved(int from, int to);
    void onChanged(int first, int last);

    void beginHold(int row, QWidget *pressed, const QPoint &global);
    void lift();
    void follow(const QPoint &global);
    void drop();
    void cancelDrag();
    int dragTarget() const;
    int shiftOf(int row) const;

    QAbstractItemModel *m_model = nullptr;
    RowFactory m_rowFactory;
    HeadingFactory m_headingFactory;
    RowBinder m_rowBinder;
    RowKind m_rowKind;
    RowPreparer m_rowPreparer;
    // The preparer may have work: the factory made a row since it last did nothing.
    bool m_prepareMore = false;
    // The preparer did a piece of work in this idle turn: rows out of view wait for the next one.
    bool m_prepared = false;
    bool m_idle = false;
    // The rows out of view the idle turn under way may still make.
    int m_idleRowsLeft = 0;
    // Rows a scroll step took out of view, hidden, waiting for the binder, oldest first.
    std::vector<Spare> m_spare;
    QWidget *m_content = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_currentFrame = nullptr;
    int m_footerSpace = 0;
    int m_headerHeight = 0;
    int m_offsetsWidth = -1;
    int m_padding = 16;
    int m_spacing = 12;
    int m_sectionSpacing = 0;
    int m_maxWidth = 0;
    bool m_dragEnabled = false;
    bool m_fitsContent = false;
    bool m_aroundAfterPaint = false;
    int m_columns = 1;
    int m_columnGap = -1;
    int m_topPadding = -1;
    // The model's section of every row, read once per change of the model.
    std::vector<QString> m_sections;
    QPointer<QAbstractScrollArea> m_watchedOuter;
    int m_current = -1;

    std::vector<Made> m_made;
    // Measured row heights by width (-1 where not measured yet), so a window made narrower and
    // wide again finds its rows measured.
    std::map<int, std::vector<int>> m_heightsByWidth;
    std::map<int, std::map<QString, int>> m_headingHeightsByWidth;
    std::vector<int> m_offsets;
    bool m_offsetsDirty = true;
    // Whether any row has been measured at the present width; until one is, the estimate of a
    // row's height is a guess and only the first line is made.
    bool m_anyMeasured = false;
    bool m_inLayout = false;
    // A layout was asked for while the list's page was not placed yet.
    bool m_laidOutHidden = false;
    QPointer<QWidget> m_unplacedPage;
    bool m_relayoutQueued = false;
    // Rows near the view but out of it are made when the program is idle, a few per turn, so that
    // a scroll step makes no more than the rows it brings into view and input never waits long.
    QTimer m_prefetch;
    bool m_scrolling = false;
    // A layout after a change of height only: like a scroll step, it makes the rows in view and
    // leaves the rows around them to idle time.
    bool m_inViewFirst = false;
    bool m_prefetchWanted = false;
    // Rows or headings were shown by the layout under way.
    bool m_shownInLayout = false;
    // The layout under way follows a resize of the view.
    bool m_resizing = false;
    bool m_awaitingPaint = false;
    // Not painted on screen since it was made or first filled.
    bool m_unpainted = true;
    // The list takes the focus from a row it retires.
    bool m_focusFromRow = false;

    Drag m_drag;
    QTimer m_hold;
};

} // namespace ui
