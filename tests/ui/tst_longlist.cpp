#include "platform/ui/listscrollbar.h"
#include "platform/ui/longlist.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/recordlistmodel.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <map>
#include <set>

namespace {

QList<ui::RecordListModel::Row> rowsOf(int count, int perSection = 0)
{
    QList<ui::RecordListModel::Row> rows;
    for (int i = 1; i <= count; ++i) {
        const QString section = perSection > 0 ? QStringLiteral("Section %1").arg((i - 1) / perSection) : QString();
        rows.append({i, section, QByteArray::number(i)});
    }
    return rows;
}

// A row whose height depends on its key (one to three lines), with a button on it.
QWidget *makeRow(const QModelIndex &index)
{
    const qint64 key = index.data(ui::RecordListModel::KeyRole).toLongLong();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("row-%1").arg(key));
    auto *column = new QVBoxLayout(row);
    auto *text = new QLabel(QStringLiteral("Row %1").append(QString(int(key % 3) * 40, u' ').replace(u' ', QStringLiteral(" word"))));
    text->setWordWrap(true);
    column->addWidget(text);
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("button-%1").arg(key));
    column->addWidget(button);
    return row;
}

// A row that notes every width it is measured at.
class WidthNotingRow final : public QWidget
{
public:
    explicit WidthNotingRow(std::set<int> &widths)
        : m_widths(widths)
    {
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        m_widths.insert(width);
        return 30;
    }

private:
    std::set<int> &m_widths;
};

struct Fixture
{
    ui::RecordListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    ui::LongList list;

    explicit Fixture(int count, int perSection = 0)
    {
        model.setRows(rowsOf(count, perSection));
        list.setRowFactory(makeRow);
        list.setHeadingFactory([](const QString &section) {
            auto *heading = new QLabel(section);
            heading->setObjectName(QStringLiteral("heading"));
            return heading;
        });
        list.setModel(&model);
        list.resize(400, 600);
        list.show();
    }
};

// A list of 200 rows (or `count`) that fits its content, in a scrolling column 600 high below
// `above` pixels of other content.
struct ColumnFixture
{
    ui::RecordListModel model;
    QScrollArea outer;
    ui::LongList *list = new ui::LongList;

    explicit ColumnFixture(int above, int count = 200)
    {
        model.setRows(rowsOf(count));
        outer.setWidgetResizable(true);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        auto *spacer = new QWidget;
        spacer->setFixedHeight(above);
        layout->addWidget(spacer);
        list->setFitsContent(true);
        list->setRowFactory(makeRow);
        list->setModel(&model);
        layout->addWidget(list);
        outer.setWidget(column);
        outer.resize(400, 600);
        outer.show();
    }
};

// Whether what the window shows of `widget` is what the widget would paint now: a widget not
// painted again after a change must not show something else than it would.
bool showsWhatItPaints(QWidget *widget)
{
    QWidget *window = widget->window();
    const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage shown = window->screen()->grabWindow(window->winId(), at.x(), at.y(), at.width(), at.height()).toImage();
    return shown.convertToFormat(QImage::Format_RGB32) == widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paints of the widgets it watches, all together and of each.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    std::map<const QObject *, int> paintsOf;

    void reset()
    {
        paints = 0;
        paintsOf.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            ++paintsOf[watched];
        }
        return false;
    }
};

} // namespace

class TestLongList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAreMadeOnlyInView()
    {
        Fixture f(2000);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QVERIFY(f.list.rowWidget(0));
        QVERIFY(f.list.madeRowCount() > 3);
        QVERIFY(f.list.madeRowCount() < 60);
        QScrollBar *bar = f.list.verticalScrollBar();
        // A page at a time to the end: the measured rows replace their estimates on the way.
        while (bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        QVERIFY(f.list.rowWidget(1999));
        QVERIFY(!f.list.rowWidget(0));
        QVERIFY(f.list.madeRowCount() < 60);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.list.findChildren<QToolButton *>().size() < 60);
        // The rows in view sit one below the other without overlapping, each as tall as it asks.
        QWidget *previous = nullptr;
        for (int row = 0; row < 2000; ++row) {
            QWidget *made = f.list.rowWidget(row);
            if (!made)
                continue;
            QCOMPARE(made->height(), made->heightForWidth(made->width()));
            if (previous)
                QVERIFY(made->y() >= previous->geometry().bottom());
            previous = made;
        }
    }

    void aTallerListMakesTheRowsInViewAtOnceAndTheRestWhenIdle()
    {
        Fixture f(2000);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QTRY_VERIFY(f.list.rowWidget(0));
        const auto lowestMade = [&f] {
            int bottom = 0;
            for (int row = 0; row < 2000; ++row) {
                if (QWidget *made = f.list.rowWidget(row))
                    bottom = std::max(bottom, made->geometry().bottom());
            }
            return bottom;
        };
        // Settled: rows are made down to a page below the view.
        QTRY_VERIFY(lowestMade() >= 1200);
        const int before = lowestMade();

        // Twice as tall: the rows the taller view shows exist at once, those of the new margin
        // below it come in idle time, not in the frame of the resize.
        f.list.resize(400, 1200);
        QVERIFY(f.list.rowWidget(0));
        QVERIFY(lowestMade() <= std::max(before, 1200) + 200);
        QTRY_VERIFY(lowestMade() >= 2400);
    }

    // After a jump, an idle turn makes two rows off the view at most, so that input never waits
    // long behind them. Those below the view come first, and in the end all of them.
    void anIdleTurnMakesAFewRowsOffTheViewOnly()
    {
        ui::RecordListModel model;
        model.setRows(rowsOf(2000));
        ui::LongList list;
        std::vector<int> made;
        list.setRowFactory([&made](const QModelIndex &index) {
            made.push_back(index.row());
            auto *row = new QWidget;
            row->setFixedHeight(20);
            return row;
        });
        list.setSpacing(0);
        list.setModel(&model);
        list.resize(400, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Turn by turn until twenty turns make nothing more; the most rows one turn made.
        const auto settle = [&made] {
            size_t most = 0;
            for (size_t before = 0, quiet = 0; quiet < 20; quiet = made.size() == before ? quiet + 1 : 0) {
                before = made.size();
                QCoreApplication::processEvents();
                most = std::max(most, made.size() - before);
            }
            return most;
        };
        settle();

        QScrollBar *bar = list.verticalScrollBar();
        const size_t beforeJump = made.size();
        bar->setValue(20 * 1000);
        // The step makes the rows in view, and only they.
        const size_t inView = made.size();
        QVERIFY(list.rowWidget(1000));
        QVERIFY(!list.rowWidget(1040));
        const int lastShown = *std::max_element(made.begin() + beforeJump, made.end());
        const size_t most = settle();
        QVERIFY2(most <= 2, qPrintable(QStringLiteral("%1 rows made in one turn").arg(most)));
        QVERIFY(made.size() > inView);
        QVERIFY2(made[inView] == lastShown + 1, qPrintable(QStringLiteral("row %1 made first").arg(made[inView])));
        // Settled: the rows are made from half a page above the view to a page below it.
        QVERIFY(list.rowWidget(1000 - 14));
        QVERIFY(list.rowWidget(1000 + 30 + 29));
    }

    // A list sure to overflow its view shows its scroll bar before it measures a row, so that its
    // rows are measured once, at the width they are shown at; a list that fits shows no bar.
    void rowsAreMeasuredAtTheWidthTheScrollBarLeaves_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("bar");
        QTest::newRow("many rows") << 500 << true;
        QTest::newRow("a few rows") << 5 << false;
    }
    void rowsAreMeasuredAtTheWidthTheScrollBarLeaves()
    {
        QFETCH(int, rows);
        QFETCH(bool, bar);
        ui::RecordListModel model;
        model.setRows(rowsOf(rows));
        ui::LongList list;
        std::set<int> widths;
        list.setRowFactory([&widths](const QModelIndex &) { return new WidthNotingRow(widths); });
        list.resize(400, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The records arrive.
        list.setModel(&model);
        QTRY_VERIFY(list.rowWidget(0));
        QCoreApplication::processEvents();
        QCOMPARE(list.verticalScrollBar()->isVisible(), bar);
        QCOMPARE(widths, std::set<int>{list.rowWidget(0)->width()});
    }

    void aPageBeingMadeMakesRowsOnlyOnceItIsPlaced_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("window on screen") << true;
        QTest::newRow("window not shown") << false;
    }

    void rowsScrolledOutShowTheRecordsScrolledIn_data()
    {
        // How the rows of odd records differ from the others.
        QTest::addColumn<QString>("odd");
        QTest::newRow("every row binds") << QStringLiteral("same kind");
        // Rows of two kinds: each shows again only records of its own kind, and both reuse.
        QTest::newRow("odd rows are another kind") << QStringLiteral("other kind");
        // Rows that are never shown again with another record are made anew, once each.
        QTest::newRow("odd rows are never reused") << QStringLiteral("no kind");
        // A row still busy with its odd record refuses another one: a new row is made instead.
        QTest::newRow("rows of odd records stay busy") << QStringLiteral("busy");
    }

    void rowsScrolledOutShowTheRecordsScrolledIn()
    {
        QFETCH(QString, odd);
        Fixture f(2000);
        const auto keyOf = [](const QModelIndex &index) { return index.data(ui::RecordListModel::KeyRole).toLongLong(); };
        int made = 0;
        int bound = 0;
        int kindsRead = 0;
        int wrongKind = 0;
        f.list.setRowFactory([&made, keyOf](const QModelIndex &index) {
            ++made;
            QWidget *row = makeRow(index);
            row->setProperty("oddKind", keyOf(index) % 2 == 1);
            row->setProperty("key", keyOf(index));
            return row;
        });
        f.list.setRowBinder([&](QWidget *row, const QModelIndex &index) {
            const bool oddRecord = keyOf(index) % 2 == 1;
            if (odd == QLatin1String("other kind") && row->property("oddKind").toBool() != oddRecord)
                ++wrongKind;
            if (odd == QLatin1String("busy") && row->property("key").toLongLong() % 2 == 1)
                return false;
            ++bound;
            // What makeRow shows, shown again in the row made for another record.
            QWidget *fresh = makeRow(index);
            row->setObjectName(fresh->objectName());
            row->setProperty("key", keyOf(index));
            row->findChild<QLabel *>()->setText(fresh->findChild<QLabel *>()->text());
            row->findChild<QToolButton *>()->setObjectName(fresh->findChild<QToolButton *>()->objectName());
            delete fresh;
            return true;
        });
        if (odd == QLatin1String("other kind") || odd == QLatin1String("no kind")) {
            f.list.setRowKind([&kindsRead, keyOf, odd](const QModelIndex &index) -> QVariant {
                ++kindsRead;
                if (keyOf(index) % 2 == 0)
                    return 0;
                return odd == QLatin1String("no kind") ? QVariant() : QVariant(1);
            });
        }
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QVERIFY(made > 3);
        QScrollBar *bar = f.list.verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            // Every row made shows its own record, at the height that record asks for.
            for (int row = 0; row < 2000; ++row) {
                QWidget *widget = f.list.rowWidget(row);
                if (!widget)
                    continue;
                QCOMPARE(widget->objectName(), QStringLiteral("row-%1").arg(row + 1));
                QVERIFY(widget->isVisible());
                QCOMPARE(widget->height(), widget->heightForWidth(widget->width()));
            }
        }
        QVERIFY(f.list.rowWidget(1999));
        QCOMPARE(wrongKind, 0);
        // A record's kind is read once as it comes into view, not once for every spare tried.
        if (odd == QLatin1String("other kind"))
            QVERIFY2(kindsRead <= made + bound, qPrintable(QStringLiteral("%1 > %2").arg(kindsRead).arg(made + bound)));
        // Rows that bind are made for a few screenfuls only, where making one per record would have
        // made 2,000; odd rows that do not bind are made anew, once each.
        const int fewScreenfuls = 100;
        if (odd == QLatin1String("same kind") || odd == QLatin1String("other kind"))
            QVERIFY2(made < fewScreenfuls, qPrintable(QString::number(made)));
        else
            QVERIFY2(made >= 1000 && made < 1000 + fewScreenfuls, qPrintable(QString::number(made)));
        QVERIFY(f.list.spareRowCount() <= 64);
        // A list of other rows drops the spares kept for the rows before: no row is one of those.
        f.list.setRowFactory([](const QModelIndex &index) {
            QWidget *row = makeRow(index);
            row->setProperty("other", true);
            return row;
        });
        while (bar->value() > 0) {
            bar->setValue(bar->value() - bar->pageStep());
            QCoreApplication::processEvents();
            for (int row = 0; row < 2000; ++row) {
                if (QWidget *widget = f.list.rowWidget(row))
                    QVERIFY(widget->property("other").toBool());
            }
        }
        f.list.setRowBinder({});
        QCOMPARE(f.list.spareRowCount(), 0);
    }

    // Rows measured after a scroll step change the list's height by a little, which on a long list
    // leaves the slider where it was: the scroll bar is not painted again for that, only when its
    // slider moves.
    void theScrollBarIsPaintedAgainOnlyWhenItsSliderMoves()
    {
        Fixture f(2000);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QCoreApplication::processEvents();
        QScrollBar *bar = f.list.verticalScrollBar();
        PaintWatch watch;
        bar->installEventFilter(&watch);
        const auto painted = [&watch] {
            watch.paints = 0;
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            return watch.paints;
        };
        // Settled: the rows around the view are made.
        QTRY_COMPARE(painted(), 0);
        const auto shownAsItIs = [bar] { return showsWhatItPaints(bar); };
        QVERIFY(bar->maximum() > 10000);
        bar->setValue(bar->maximum() / 2);
        QCOMPARE(painted(), 1);
        QVERIFY(shownAsItIs());
        // The rows around the new view come in idle time, a few at a time; as they are measured,
        // the estimate of the rows not measured yet may move the slider a little more.
        QTRY_COMPARE(painted(), 0);
        QVERIFY(shownAsItIs());
        bar->setMaximum(bar->maximum() + 1);
        QCOMPARE(painted(), 0);
        QVERIFY(shownAsItIs());
        bar->setPageStep(bar->pageStep() + 1);
        QCOMPARE(painted(), 0);
        QVERIFY(shownAsItIs());
        // Ranges that move the slider.
        bar->setMaximum(bar->maximum() * 3);
        QCOMPARE(painted(), 1);
        QVERIFY(shownAsItIs());
        bar->setMaximum(bar->maximum() / 6);
        QCOMPARE(painted(), 1);
        QVERIFY(shownAsItIs());
    }

    void theListsScrollBarLooksLikeAPlainOne_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("fusion") << QString();
        // A sheet that does not style scroll bars, as the application's.
        QTest::newRow("style-sheet") << QStringLiteral("QWidget { font-size: 15px; }");
    }

    // The list's bar draws its groove and its slider from pictures kept from an earlier paint: in
    // every state it shows what a plain QScrollBar shows, wherever its slider lies, and a change of
    // size, palette, enabled state or pixel ratio draws the pictures again.
    void theListsScrollBarLooksLikeAPlainOne()
    {
        QFETCH(QString, styleSheet);
        QWidget window;
        window.setStyleSheet(styleSheet);
        // Disabled colours unlike the enabled ones, so that a picture drawn enabled would show.
        QPalette palette = window.palette();
        palette.setColor(QPalette::Disabled, QPalette::Button, QColor(90, 160, 60));
        palette.setColor(QPalette::Disabled, QPalette::Window, QColor(40, 60, 200));
        window.setPalette(palette);
        auto *ours = new ui::ListScrollBar;
        auto *plain = new QScrollBar(Qt::Vertical);
        QScrollBar *const bars[] = {ours, plain};
        for (int i = 0; i < 2; ++i) {
            bars[i]->setParent(&window);
            bars[i]->setRange(0, 90000);
            bars[i]->setPageStep(600);
            bars[i]->move(20 + i * 40, 0);
        }
        window.resize(100, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The pointer away from both bars.
        QTest::mouseMove(&window, QPoint(90, 450));
        QTRY_VERIFY(!ours->underMouse() && !plain->underMouse());
        const auto both = [&bars](const auto &change) {
            for (QScrollBar *bar : bars)
                change(bar);
        };
        const auto pictureOf = [](QScrollBar *bar, qreal pixelRatio) {
            QPixmap picture(bar->size() * pixelRatio);
            picture.setDevicePixelRatio(pixelRatio);
            picture.fill(Qt::magenta);
            bar->render(&picture);
            return picture.toImage();
        };
        const auto compare = [&](const char *state, qreal pixelRatio = 1) {
            QVERIFY2(pictureOf(ours, pixelRatio) == pictureOf(plain, pixelRatio), state);
        };
        // The bar's heights in a window of 800x600 and of 1280x900.
        const int width = plain->sizeHint().width();
        both([width](QScrollBar *bar) { bar->resize(width, 540); });
        compare("540 high");
        if (QTest::currentTestFailed())
            return;
        both([](QScrollBar *bar) { bar->setValue(30000); });
        compare("moved");
        both([width](QScrollBar *bar) { bar->resize(width, 838); });
        compare("838 high");
        compare("pixel ratio 2", 2);
        compare("pixel ratio 1 again");
        both([](QScrollBar *bar) { bar->setEnabled(false); });
        compare("disabled");
        both([](QScrollBar *bar) { bar->setEnabled(true); });
        compare("enabled again");
        palette.setColor(QPalette::Button, QColor(250, 200, 120));
        window.setPalette(palette);
        compare("new palette");
        if (QTest::currentTestFailed())
            return;
        // Hovered, pressed, let go and left.
        const auto sliderOf = [](QScrollBar *bar) {
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            option.singleStep = bar->singleStep();
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
        };
        // One bar at a time under the pointer.
        QImage hovered[2];
        QImage pressed[2];
        QImage dragged[2];
        for (int i = 0; i < 2; ++i) {
            QScrollBar *bar = bars[i];
            QTest::mouseMove(bar, sliderOf(bar));
            QTRY_VERIFY(bar->underMouse());
            hovered[i] = pictureOf(bar, 1);
            QTest::mousePress(bar, Qt::LeftButton, {}, sliderOf(bar));
            QVERIFY(bar->isSliderDown());
            pressed[i] = pictureOf(bar, 1);
            // Held and dragged off the bar.
            QTest::mouseMove(&window, QPoint(90, 450));
            dragged[i] = pictureOf(bar, 1);
            QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(90, 450));
            QTest::mouseMove(&window, QPoint(90, 450));
            QTRY_VERIFY(!bar->underMouse());
        }
        QVERIFY2(hovered[0] == hovered[1], "slider hovered");
        QVERIFY2(pressed[0] == pressed[1], "slider pressed");
        QVERIFY2(dragged[0] == dragged[1], "slider dragged off the bar");
        compare("let go and left");
    }

    void aScrollStepPaintsTheRowsInViewOnce_data()
    {
        QTest::addColumn<bool>("paintedAtOnce");
        QTest::addColumn<bool>("currentInView");
        // The event loop paints the step, then makes the rows around the view in idle time: they
        // change the height of the list.
        QTest::newRow("painted by the event loop") << false << false;
        // Each step is painted as soon as it is laid out, with one turn of the event loop between
        // two steps: rows made in that turn, off the view, are in view at the next step.
        QTest::newRow("painted at once") << true << false;
        // The list has the focus and its current row, outlined, stays in view.
        QTest::newRow("current row in view") << false << true;
    }

    // A scroll step paints the rows it shows once: what happens after its paint (the rows made
    // around the view in idle time, the list's height changing with their measures) paints none
    // of them again.
    void aScrollStepPaintsTheRowsInViewOnce()
    {
        QFETCH(bool, paintedAtOnce);
        QFETCH(bool, currentInView);
        Fixture f(2000);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.setFocus();
        QScrollBar *bar = f.list.verticalScrollBar();
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        const auto settled = [&watch] {
            watch.reset();
            for (int turn = 0; turn < 4; ++turn)
                QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            return watch.paints == 0;
        };
        QTRY_VERIFY(settled());
        const QRect view = f.list.viewport()->rect();
        const auto shownAt = [&f](QWidget *row) { return QRect(row->mapTo(f.list.viewport(), QPoint(0, 0)), row->size()); };
        for (int step = 0; step < 6; ++step) {
            if (currentInView) {
                // The last row wholly in view, which a step of half a page leaves in view.
                int current = -1;
                for (int row = 0; row < 2000; ++row) {
                    if (QWidget *widget = f.list.rowWidget(row); widget && view.contains(shownAt(widget)))
                        current = row;
                }
                QVERIFY(current >= 0);
                f.list.setCurrentRow(current);
                QTRY_VERIFY(settled());
            }
            std::set<const QWidget *> whollyInView;
            for (int row = 0; row < 2000; ++row) {
                if (QWidget *widget = f.list.rowWidget(row); widget && view.contains(shownAt(widget)))
                    whollyInView.insert(widget);
            }
            watch.reset();
            bar->setValue(bar->value() + (currentInView ? bar->pageStep() / 2 : bar->pageStep()));
            if (paintedAtOnce) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                f.list.viewport()->repaint();
                QCoreApplication::processEvents();
            } else {
                // The step's paint and the idle time after it.
                for (int turn = 0; turn < 4; ++turn)
                    QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents();
            }
            int inView = 0;
            for (int row = 0; row < 2000; ++row) {
                QWidget *widget = f.list.rowWidget(row);
                if (!widget || !view.intersects(shownAt(widget)))
                    continue;
                ++inView;
                // The event loop moves the picture of the rows that stay in view, and paints what
                // it uncovers.
                const int expected = !paintedAtOnce && whollyInView.count(widget) > 0 ? 0 : 1;
                QVERIFY2(watch.paintsOf[widget] == expected, qPrintable(QStringLiteral("step %1: %2 painted %3 times")
                                                                            .arg(step)
                                                                            .arg(widget->objectName())
                                                                            .arg(watch.paintsOf[widget])));
            }
            QVERIFY(inView > 1);
            QVERIFY(showsWhatItPaints(f.list.viewport()));
        }
        qApp->removeEventFilter(&watch);
    }

    void aRowWithTheFocusLeavesTheViewAndTheListStaysWhereItIsScrolled()
    {
        Fixture f(2000);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.rowWidget(0)->findChild<QToolButton *>()->setFocus();
        QScrollBar *bar = f.list.verticalScrollBar();
        for (int step = 1; step <= 5; ++step) {
            const int to = bar->value() + bar->pageStep();
            bar->setValue(to);
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), to);
        }
        QVERIFY(!f.list.rowWidget(0));
        QVERIFY(f.list.hasFocus());
    }

    void aPageBeingMadeMakesRowsOnlyOnceItIsPlaced()
    {
        QFETCH(bool, windowShown);
        ui::RecordListModel model;
        ui::Navigator nav;
        nav.setHome(new QWidget);
        nav.resize(400, 600);
        if (windowShown) {
            nav.show();
            QVERIFY(QTest::qWaitForWindowExposed(&nav));
        }
        int made = 0;
        auto *page = new ui::Page;
        auto *list = new ui::LongList;
        list->setRowFactory([&made](const QModelIndex &index) {
            ++made;
            return makeRow(index);
        });
        list->setModel(&model);
        page->setBody(list);
        // Filled twice while being made, as a page shows what it has and then what it fetched.
        model.setRows(rowsOf(50));
        model.setRows(rowsOf(100));
        QCOMPARE(made, 0);
        QVERIFY(!list->rowWidget(0));

        nav.open(page);
        if (windowShown)
            QVERIFY(QTest::qWaitFor([list] { return list->rowWidget(0) != nullptr; }));
        QVERIFY(list->rowWidget(0));
        QCOMPARE(list->rowWidget(0)->objectName(), QStringLiteral("row-1"));
        QVERIFY(!list->rowWidget(99));
    }

    // A header stands above the first row at the list's padding, as wide as the rows, whether it
    // was set while the list's page was being made or on a list already shown; one its maker hid
    // is shown all the same.
    void aHeaderStandsAboveTheRows_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("set while the page is made") << QStringLiteral("made");
        QTest::newRow("set on a shown list") << QStringLiteral("shown");
        QTest::newRow("hidden by its maker") << QStringLiteral("hidden");
    }
    void aHeaderStandsAboveTheRows()
    {
        QFETCH(QString, when);
        ui::RecordListModel model;
        ui::Navigator nav;
        nav.setHome(new QWidget);
        nav.resize(400, 600);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        auto *page = new ui::Page;
        auto *list = new ui::LongList;
        list->setRowFactory(makeRow);
        list->setModel(&model);
        page->setBody(list);
        model.setRows(rowsOf(20));
        auto *header = new QLabel(QStringLiteral("Every file of the trip"));
        if (when == u"hidden")
            header->hide();
        if (when != u"shown")
            list->setHeader(header);
        nav.open(page);
        QVERIFY(QTest::qWaitFor([list] { return list->rowWidget(0) != nullptr; }));
        if (when == u"shown")
            list->setHeader(header);
        QVERIFY(header->isVisible());
        QCOMPARE(header->parentWidget(), list->widget());
        QWidget *first = list->rowWidget(0);
        QTRY_COMPARE(first->y(), header->geometry().bottom() + 1 + 12);
        QCOMPARE(header->geometry(), QRect(16, 16, first->width(), header->sizeHint().height()));
        QCOMPARE(header->x(), first->x());
    }

    void aGridPlacesTilesInLinesAndMakesOnlyThoseInView()
    {
        Fixture f(1000);
        f.list.setColumns(3);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        // Three equal tiles to a line, side by side, each line below the tallest tile above it.
        QWidget *first = f.list.rowWidget(0);
        QVERIFY(first && f.list.rowWidget(1) && f.list.rowWidget(2) && f.list.rowWidget(3));
        QCOMPARE(f.list.rowWidget(1)->y(), first->y());
        QCOMPARE(f.list.rowWidget(2)->y(), first->y());
        QCOMPARE(f.list.rowWidget(1)->width(), first->width());
        QCOMPARE(f.list.rowWidget(1)->x(), first->geometry().right() + 1 + 12);
        QVERIFY(f.list.rowWidget(2)->geometry().right() <= f.list.viewport()->width() - 16);
        const int tallest = std::max({first->height(), f.list.rowWidget(1)->height(), f.list.rowWidget(2)->height()});
        QCOMPARE(f.list.rowWidget(3)->y(), first->y() + tallest + 12);
        QCOMPARE(f.list.rowWidget(3)->x(), first->x());
        QVERIFY(f.list.madeRowCount() < 120);

        QScrollBar *bar = f.list.verticalScrollBar();
        while (bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        QVERIFY(f.list.rowWidget(999));
        QCOMPARE(f.list.rowWidget(999)->x(), first->x());
        QVERIFY(!f.list.rowWidget(0));
        QVERIFY(f.list.madeRowCount() < 120);

        // The arrows move a line up and down, and a tile left and right.
        f.list.setFocus();
        f.list.setCurrentRow(4);
        QTest::keyClick(&f.list, Qt::Key_Down);
        QCOMPARE(f.list.currentRow(), 7);
        QTest::keyClick(&f.list, Qt::Key_Left);
        QCOMPARE(f.list.currentRow(), 6);
        QTest::keyClick(&f.list, Qt::Key_Up);
        QCOMPARE(f.list.currentRow(), 3);
    }

    void aListInsideAColumnMakesTheRowsNearItsView_data()
    {
        QTest::addColumn<int>("above");
        QTest::addColumn<bool>("firstMade");
        // The outer view is 600 high: a list in it or starting just below it gets its first rows
        // ready; one far below keeps only its first screenful, made before the page placed it.
        QTest::newRow("in view") << 100 << true;
        QTest::newRow("just below the view") << 700 << true;
        QTest::newRow("far below the view") << 3000 << true;
    }
    void aListInsideAColumnMakesTheRowsNearItsView()
    {
        QFETCH(int, above);
        QFETCH(bool, firstMade);
        ColumnFixture f(above);
        QScrollArea &outer = f.outer;
        ui::LongList *list = f.list;
        QVERIFY(QTest::qWaitForWindowExposed(&outer));
        QTRY_COMPARE(list->rowWidget(0) != nullptr, firstMade);
        QVERIFY(list->madeRowCount() < 60);
        QVERIFY(!list->rowWidget(199));

        // Paged to the end, the last rows are made and those between the first screenful and them
        // gone; the column grows on the way as measured rows replace their estimates.
        QScrollBar *bar = outer.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > above);
        for (int page = 0; page < 1000 && !list->rowWidget(199); ++page) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
        }
        QVERIFY(list->rowWidget(199));
        QVERIFY(!list->rowWidget(100));
        QVERIFY(list->madeRowCount() < 80);
    }

    void aListInsideAColumnFilledOnScreenMakesRowsOffTheViewAfterThePaint_data()
    {
        QTest::addColumn<int>("above");
        QTest::newRow("in view") << 100;
        QTest::newRow("just below the view") << 700;
        QTest::newRow("far below the view") << 3000;
    }
    void aListInsideAColumnFilledOnScreenMakesRowsOffTheViewAfterThePaint()
    {
        QFETCH(int, above);
        ColumnFixture f(above, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&f.outer));
        QCoreApplication::processEvents();
        ui::LongList *list = f.list;
        QCOMPARE(list->madeRowCount(), 0);
        const auto inView = [&f](const QWidget *row) {
            const QRect placed(row->mapTo(f.outer.viewport(), QPoint(0, 0)), row->size());
            return placed.intersects(f.outer.viewport()->rect());
        };

        // The records arrive: the rows the column shows are made at once, and only they.
        f.model.setRows(rowsOf(200));
        int madeAtOnce = 0;
        for (int row = 0; row < 200; ++row) {
            if (const QWidget *made = list->rowWidget(row)) {
                QVERIFY2(inView(made), qPrintable(QStringLiteral("row %1 made off the view").arg(row)));
                ++madeAtOnce;
            }
        }
        QCOMPARE(madeAtOnce > 0, above < 600);

        // Once painted, the rest of the first screenful and the rows just below the view follow,
        // and every row sits where the list measured it.
        QTRY_VERIFY(list->rowWidget(0));
        QTRY_VERIFY(list->madeRowCount() > madeAtOnce);
        QVERIFY(list->madeRowCount() < 60);
        const QWidget *previous = nullptr;
        for (int row = 0; row < 200; ++row) {
            const QWidget *made = list->rowWidget(row);
            if (!made)
                continue;
            QVERIFY(made->isVisibleTo(list));
            QCOMPARE(made->height(), made->heightForWidth(made->width()));
            if (previous)
                QVERIFY(made->y() >= previous->geometry().bottom());
            previous = made;
        }
    }

    void keysInAListInsideAColumnScrollTheColumn()
    {
        ColumnFixture f(300);
        QScrollArea &outer = f.outer;
        ui::LongList *list = f.list;
        QVERIFY(QTest::qWaitForWindowExposed(&outer));
        QTRY_VERIFY(list->rowWidget(0));
        const auto shown = [&outer](QWidget *row) {
            if (!row)
                return false;
            const QRect at(row->mapTo(&outer, QPoint(0, 0)), row->size());
            return outer.viewport()->geometry().contains(at);
        };
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentRow(), 199);
        QTRY_VERIFY(shown(list->rowWidget(199)));
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->currentRow(), 0);
        QTRY_VERIFY(shown(list->rowWidget(0)));
        for (int step = 1; step <= 12; ++step)
            QTest::keyClick(list, Qt::Key_Down);
        QTRY_VERIFY(shown(list->rowWidget(12)));
    }

    void heightsAreKeptPerWidth()
    {
        Fixture f(50);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        const int wideHeight = f.list.rowWidget(0)->height();
        const int wideNext = f.list.rowWidget(1)->y();
        f.list.resize(160, 600);
        QVERIFY(f.list.rowWidget(0)->height() > wideHeight);
        QCOMPARE(f.list.rowWidget(1)->y(), f.list.rowWidget(0)->geometry().bottom() + 1 + 12);
        f.list.resize(400, 600);
        QCOMPARE(f.list.rowWidget(0)->height(), wideHeight);
        QCOMPARE(f.list.rowWidget(1)->y(), wideNext);
    }

    void sectionsGetAHeadingAboveTheirFirstRow()
    {
        Fixture f(6, 3);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QStringList headings;
        for (QLabel *heading : f.list.findChildren<QLabel *>(QStringLiteral("heading"))) {
            headings.append(heading->text());
            const int first = heading->text().endsWith(u'0') ? 0 : 3;
            QVERIFY(heading->geometry().bottom() < f.list.rowWidget(first)->y());
            QVERIFY(first == 0 || heading->y() > f.list.rowWidget(2)->geometry().bottom());
        }
        headings.sort();
        QCOMPARE(headings, QStringList({QStringLiteral("Section 0"), QStringLiteral("Section 1")}));
    }

    void keyboardMovesTheCurrentRowAndActivates()
    {
        Fixture f(500);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.setFocus();
        QSignalSpy activated(&f.list, &ui::LongList::rowActivated);
        f.list.setCurrentRow(0);
        QTest::keyClick(&f.list, Qt::Key_Down);
        QTest::keyClick(&f.list, Qt::Key_Down);
        QCOMPARE(f.list.currentRow(), 2);
        QTest::keyClick(&f.list, Qt::Key_Up);
        QCOMPARE(f.list.currentRow(), 1);
        QTest::keyClick(&f.list, Qt::Key_End);
        QCOMPARE(f.list.currentRow(), 499);
        QVERIFY(f.list.rowWidget(499));
        QVERIFY(f.list.rowWidget(499)->geometry().bottom() <= f.list.verticalScrollBar()->value() + f.list.viewport()->height());
        QTest::keyClick(&f.list, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toInt(), 499);
        QTest::keyClick(&f.list, Qt::Key_Home);
        QCOMPARE(f.list.currentRow(), 0);
        QCOMPARE(f.list.verticalScrollBar()->value(), 0);
    }

    // A press on a row's button, which leaves the focus with the list, makes that row current where
    // it stands: whether the press gave the list the focus or another row was current, and with the
    // top row cut by the view's edge, nothing scrolls under the pointer and the click still lands.
    void aPressOnARowMakesItCurrentWhereItStands_data()
    {
        QTest::addColumn<bool>("focusedBefore");
        QTest::newRow("the press gives the focus") << false;
        QTest::newRow("another row was current") << true;
    }

    void aPressOnARowMakesItCurrentWhereItStands()
    {
        QFETCH(bool, focusedBefore);
        Fixture f(500);
        f.list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.list));
        if (focusedBefore) {
            f.list.setFocus();
            QTRY_VERIFY(f.list.hasFocus());
            f.list.setCurrentRow(1);
        }
        f.list.verticalScrollBar()->setValue(37);
        QCoreApplication::processEvents();
        const int scrolled = f.list.verticalScrollBar()->value();
        // The lowest row whose button is wholly in view.
        int pressed = -1;
        QToolButton *button = nullptr;
        for (int row = 0; f.list.rowWidget(row); ++row) {
            auto *candidate = f.list.rowWidget(row)->findChild<QToolButton *>();
            if (f.list.viewport()->rect().contains(QRect(candidate->mapTo(f.list.viewport(), QPoint()), candidate->size()))) {
                pressed = row;
                button = candidate;
            }
        }
        QVERIFY(pressed > 2);
        QSignalSpy clicked(button, &QToolButton::clicked);

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(f.list.hasFocus());
        QCOMPARE(f.list.currentRow(), pressed);
        QCOMPARE(f.list.verticalScrollBar()->value(), scrolled);
        QCOMPARE(clicked.size(), 1);
    }

    void theCurrentRowsOutlineShowsWholeWhereRowsTouchTheEdges_data()
    {
        QTest::addColumn<int>("downs");
        QTest::newRow("first row") << 0;
        QTest::newRow("row between others") << 2;
    }

    void theCurrentRowsOutlineShowsWholeWhereRowsTouchTheEdges()
    {
        QFETCH(int, downs);
        // Rows flush with the content's edges and with each other, as in a list inside a card.
        Fixture f(20);
        f.list.setPadding(0);
        f.list.setSpacing(0);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.setFocus();
        QTRY_VERIFY(f.list.hasFocus());
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(&f.list, Qt::Key_Down);
        QCOMPARE(f.list.currentRow(), downs);
        QCoreApplication::processEvents();

        QWidget *row = f.list.rowWidget(downs);
        QVERIFY(row);
        QWidget *viewport = f.list.viewport();
        const QRect shown(row->parentWidget()->mapTo(viewport, row->geometry().topLeft()), row->size());
        QVERIFY(viewport->rect().contains(shown));
        QCOMPARE(shown.left(), 0);
        QCOMPARE(shown.width(), viewport->width());
        const QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb outline = f.list.palette().color(QPalette::Highlight).rgb();
        // Whether some pixel within two of `at` along `step` has the outline's colour.
        const auto outlined = [&](QPoint at, QPoint step) {
            for (int i = -2; i <= 2; ++i) {
                const QPoint p = at + i * step;
                if (image.rect().contains(p) && image.pixel(p) == outline)
                    return true;
            }
            return false;
        };
        const QPoint middle = shown.center();
        QVERIFY2(outlined({shown.left(), middle.y()}, {1, 0}), "left side");
        QVERIFY2(outlined({shown.right(), middle.y()}, {1, 0}), "right side");
        QVERIFY2(outlined({middle.x(), shown.top()}, {0, 1}), "top side");
        QVERIFY2(outlined({middle.x(), shown.bottom()}, {0, 1}), "bottom side");
        // Nothing but the outline is drawn in it: the middle of the row shows the row.
        QVERIFY(image.pixel(middle) != outline);
    }

    void changedRecordsAreMadeAgainAndOnlyThey()
    {
        Fixture f(5);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        const QPointer<QWidget> kept = f.list.rowWidget(0);
        const QPointer<QWidget> stale = f.list.rowWidget(3);
        QList<ui::RecordListModel::Row> rows = rowsOf(5);
        rows[3].revision = "edited";
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.model.setRows(rows);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(f.list.rowWidget(0), kept.data());
        QVERIFY(f.list.rowWidget(3));
        QVERIFY(f.list.rowWidget(3) != stale.data());
        // Other keys, or the same keys in another order, start over.
        std::swap(rows[0], rows[1]);
        f.model.setRows(rows);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(f.model.keys(), QList<qint64>({2, 1, 3, 4, 5}));
    }

    // Press anywhere on a row (here its button), hold past the interval, move, release.
    void pressAndHoldDragsARowThroughTheModel_data()
    {
        QTest::addColumn<int>("perSection");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("over");
        QTest::addColumn<QList<qint64>>("order");
        QTest::newRow("down") << 0 << 0 << 3 << QList<qint64>({2, 3, 4, 1, 5, 6});
        QTest::newRow("up") << 0 << 4 << 1 << QList<qint64>({1, 5, 2, 3, 4, 6});
        QTest::newRow("kept-in-its-section") << 3 << 1 << 5 << QList<qint64>({1, 3, 2, 4, 5, 6});
    }
    void pressAndHoldDragsARowThroughTheModel()
    {
        QFETCH(int, perSection);
        QFETCH(int, from);
        QFETCH(int, over);
        QFETCH(QList<qint64>, order);
        Fixture f(6, perSection);
        f.list.setDragEnabled(true);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QSignalSpy moved(&f.model, &QAbstractItemModel::rowsMoved);
        QSignalSpy started(&f.list, &ui::LongList::dragStarted);
        auto *button = f.list.rowWidget(from)->findChild<QToolButton *>();
        QSignalSpy clicked(button, &QToolButton::clicked);
        const QPoint press = button->rect().center();
        QTest::mousePress(button, Qt::LeftButton, {}, press);
        QVERIFY(started.wait());
        QVERIFY(f.list.isDragging());

        // The pointer goes to the middle of the target row; the rows between make room.
        QWidget *target = f.list.rowWidget(over);
        const int targetTop = target->y();
        const QPoint goal = button->mapFrom(target->parentWidget(), target->geometry().center());
        QTest::mouseMove(button, goal);
        QVERIFY(f.list.rowWidget(from)->geometry().intersects(QRect(0, targetTop, 1000, target->height())) ||
                perSection > 0);
        if (perSection == 0)
            QVERIFY(target->y() != targetTop);
        QTest::mouseRelease(button, Qt::LeftButton, {}, goal);

        QVERIFY(!f.list.isDragging());
        QCOMPARE(moved.size(), 1);
        QCOMPARE(f.model.keys(), order);
        QCOMPARE(clicked.size(), 0);
        // Every row is back in a slot of its own, in the model's order.
        for (int row = 1; row < 6; ++row)
            QVERIFY(f.list.rowWidget(row)->y() > f.list.rowWidget(row - 1)->geometry().bottom());
    }

    void aQuickPressIsAClickNotADrag()
    {
        Fixture f(6);
        f.list.setDragEnabled(true);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        auto *button = f.list.rowWidget(2)->findChild<QToolButton *>();
        QSignalSpy clicked(button, &QToolButton::clicked);
        QSignalSpy started(&f.list, &ui::LongList::dragStarted);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(!started.wait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200));
        QCOMPARE(f.model.keys(), QList<qint64>({1, 2, 3, 4, 5, 6}));
    }
};

QTEST_MAIN(TestLongList)
#include "tst_longlist.moc"
