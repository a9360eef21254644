/*
 * Drives the master inventory screen and the import sheet through their widgets and compares the
 * requests they send. init() gives each test a new harness with five items from the fixture and
 * one packing list; openScreen() then waits for the first row. Many widgets are found by names
 * that carry the item id, which starts at 1, while the list counts its rows from 0. A typical test
 * clears the transport once the screen is open, acts, and checks the exact calls and JSON bodies.
 * Some also look at painted pixels or at whether a row kept its widget.
 */
#include "app/screens/inventory/masteritemsheet.h"
#include "app/screens/inventory/masterinventoryscreen.h"
#include "app/theme.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/textfield.h"
#include "tests/packing/packingtest.h"
#include "tests/support/rowlook.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QToolButton>

namespace {

// The texts come in the order findChildren() yields the labels, and the tests compare that with
// the order of the rows.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out.append(label->text());
    return out;
}

Json oneList()
{
    // The only list has id 5, which is why imports are expected at /packing/lists/5.
    return Json{{"my_lists", Json::array({Json{{"list", Json{{"id", 5}, {"name", "Mine"}}}, {"items", Json::array()}}})}};
}

} // namespace

class TestMasterInventory : public QObject
{
    Q_OBJECT

    std::unique_ptr<PackingHarness> m_h;

    // Waits for the add button of item 1, so it does not suit an empty list; the test that needs
    // one opens the screen itself.
    MasterInventoryScreen *openScreen()
    {
        auto *screen = new MasterInventoryScreen(**m_h->session, m_h->context());
        m_h->nav->open(screen, QStringLiteral("master"));
        // When QTRY_VERIFY fails it returns without a value, which a function with a pointer
        // result does not allow. The lambda takes that return instead; the failure is recorded and
        // openScreen() carries on.
        [&] { QTRY_VERIFY(screen->findChild<QToolButton *>(QStringLiteral("master-add-1"))); }();
        // Widgets given to deleteLater() could otherwise still be found by name next to the ones
        // that replaced them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }
    void init()
    {
        // Id 7 is the one context() uses, and the name turns up in the text of the button that
        // adds the selected items.
        m_h = std::make_unique<PackingHarness>(Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}});
        m_h->routes[QStringLiteral("GET /packing/master")] = {200, packingFixture(QStringLiteral("master.json"))};
        m_h->routes[QStringLiteral("GET /packing")] = {200, oneList()};
    }
    void cleanup() { m_h.reset(); }

    void rowTexts()
    {
        MasterInventoryScreen *screen = openScreen();
        QCOMPARE(labelTexts(screen, QStringLiteral("masterTitle")),
                 qsl({QStringLiteral("Tent \u00D73"), "Stove", "Rope", "Lamp", "Mat"}));
        // Three subtitles for five rows: a row with nothing to add has no such label, rather than
        // an empty one.
        QCOMPARE(labelTexts(screen, QStringLiteral("masterSubtitle")),
                 qsl({QStringLiteral("2-person  \u2022  Stored: Garage"), "Serial: S-9", "Loaned to: Bo"}));
        // Nothing stands above the first item or below the last, so these two arrows have nowhere
        // to move them.
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("master-up-1"))->isEnabled());
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("master-down-5"))->isEnabled());
        screenshot(m_h->nav.get(), QStringLiteral("master-inventory"));
    }

    // The intro above the list and the note of an empty list keep their looks: the intro in the
    // secondary colour, the note in the labels' own and centred; both plain text, wrapping.
    void introAndEmptyNoteKeepTheirLooks_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<int>("alignment");
        QTest::newRow("intro") << false << "masterIntro" << theme::muted << int(Qt::AlignLeft);
        QTest::newRow("intro of an empty list") << true << "masterIntro" << theme::muted << int(Qt::AlignLeft);
        QTest::newRow("empty note") << true << "masterEmpty" << theme::ink << int(Qt::AlignHCenter);
    }

    void introAndEmptyNoteKeepTheirLooks()
    {
        QFETCH(bool, empty);
        QFETCH(QString, name);
        QFETCH(QRgb, color);
        QFETCH(int, alignment);
        // The route has to be replaced before the screen opens, because the screen loads its items
        // from it.
        if (empty)
            m_h->routes[QStringLiteral("GET /packing/master")] = {200, Json{{"items", Json::array()}}};
        auto *screen = new MasterInventoryScreen(**m_h->session, m_h->context());
        m_h->nav->open(screen, QStringLiteral("master"));
        QLabel *label = nullptr;
        // The assignment runs again on every try, so the label is picked up as soon as the loaded
        // screen has made it.
        QTRY_VERIFY((label = screen->findChild<QLabel *>(name)));
        QTRY_VERIFY(label->isVisible());
        // Asks for the role the label really paints with, so the check does not depend on which
        // palette role carries the colour.
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor::fromRgba(color));
        // The vertical part of the alignment is masked out and left free.
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->wordWrap());
        // It wraps within the list's width rather than widening it.
        QVERIFY(label->width() <= screen->findChild<ui::LongList *>()->viewport()->width());
        // Tall enough for all the lines it wraps into at this width, so none is cut off.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    void longListsAreMadeAsTheyScroll()
    {
        Json items = Json::array();
        for (int i = 1; i <= 1500; ++i)
            items.push_back(Json{{"id", i}, {"name", "Item " + std::to_string(i)}});
        m_h->routes[QStringLiteral("GET /packing/master")] = {200, Json{{"items", items}}};
        MasterInventoryScreen *screen = openScreen();
        const QRegularExpression rowName(QStringLiteral("^masterRow-"));
        // Opening the screen must not already build a card for each item.
        QVERIFY(screen->findChildren<ui::Card *>(rowName).size() < 1500);
        auto *list = screen->findChild<QScrollArea *>(QStringLiteral("masterList"));
        // Only the rows in view exist: scrolled to the end, the last rows are made and the first
        // ones are gone.
        const auto lastRowAfterScrolling = [&] {
            // The maximum is read again on every try, so a range that still changes while rows are
            // made does not leave the list short of its end.
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            return screen->findChild<ui::Card *>(QStringLiteral("masterRow-1500")) != nullptr;
        };
        QTRY_VERIFY(lastRowAfterScrolling());
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("master-down-1500"))->isEnabled());
        QVERIFY(!screen->findChild<ui::Card *>(QStringLiteral("masterRow-1")));
        QVERIFY(screen->findChildren<ui::Card *>(rowName).size() < 100);
    }

    // Rows that scroll out show the items scrolling in: at every step of scrolling to the end and
    // back each row looks as a row made for its item would, few rows are made, and a press on a
    // row shown again acts on the item it shows now.
    void rowsShownAgainLookAndActAsNewOnes()
    {
        Json items = Json::array();
        // Gives four kinds of row: plain, with a detail, with a long location, and with both, as
        // for item 21. A row that is shown again therefore has to gain, lose or change lines, not
        // just swap one text for another.
        for (int i = 1; i <= 600; ++i) {
            Json item{{"id", i}, {"name", "Item " + std::to_string(i)}};
            if (i % 3 == 0)
                item["detail"] = "size " + std::to_string(i);
            if (i % 7 == 0)
                item["storage_location"] = "Shelf " + std::to_string(i) + " at the very back of the garage, behind the bikes";
            items.push_back(item);
        }
        // Scrolls through the same items on a new harness each time; init() replaces the previous
        // one, and its screen goes with it.
        const auto scrolled = [&](bool reuse) {
            init();
            m_h->routes[QStringLiteral("GET /packing/master")] = {200, Json{{"items", items}}};
            MasterInventoryScreen *screen = openScreen();
            auto *list = screen->findChild<ui::LongList *>(QStringLiteral("masterList"));
            // With no binder a row cannot be filled for another item, so rows are made new and
            // serve as the pattern to compare with.
            if (!reuse)
                list->setRowBinder({});
            return scrollToTheEndAndBack(list->verticalScrollBar(), list);
        };
        // The run that reuses rows has to come second, because its screen stays open for the press
        // tested below.
        const RowsSeen made = scrolled(false);
        const RowsSeen shownAgain = scrolled(true);
        // The two limits lie far apart: more than 500 rows made without reuse for 600 items, fewer
        // than 120 with it.
        QVERIFY2(made.made > 500, qPrintable(QString::number(made.made)));
        QVERIFY2(shownAgain.made < 120, qPrintable(QString::number(shownAgain.made)));
        QVERIFY(compareRowsSeen(shownAgain, made) > 1000);

        auto *screen = m_h->nav->findChild<MasterInventoryScreen *>();
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("masterList"));
        int row = 0;
        // Looks for the first row whose widget has stood for another item before. The last row,
        // 599, will not do, since its down arrow has nothing to move past.
        while (row < 600 && !showsAnotherRecord(list->rowWidget(row)))
            ++row;
        QVERIFY(row < 599);
        // Ids are one above the row: row 4 shows item 5, and moving it down has to send 4,6,5,7 in
        // that part of the order.
        const QString id = QString::number(row + 1);
        auto *down = list->rowWidget(row)->findChild<QToolButton *>(u"master-down-" + id);
        QVERIFY(down && down->isEnabled());
        m_h->transport->clear();
        down->click();
        QTRY_COMPARE(m_h->calls(), qsl({"POST /packing/master/reorder"}));
        QStringList order;
        for (int i = 1; i <= 600; ++i)
            order << QString::number(i);
        order.swapItemsAt(row, row + 1);
        QCOMPARE(m_h->bodies().first(), u"{\"item_ids\":[" + order.join(u',') + u"]}");
    }

    // The stacked arrows show their arrow at the size it is drawn at anywhere else, not shrunk to
    // what room a tool button's usual padding leaves in their short height.
    void arrowsShowTheirWholeArrow()
    {
        MasterInventoryScreen *screen = openScreen();
        auto *down = screen->findChild<QToolButton *>(QStringLiteral("master-down-1"));
        QVERIFY(down->isEnabled());
        QImage shown(down->size(), QImage::Format_ARGB32);
        shown.fill(Qt::white);
        // DrawChildren alone leaves out the window background, so the white fill remains and dark
        // pixels can be taken for the arrow.
        down->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage drawn = ui::icon(QStringLiteral("keyboard_arrow_down"), QColor::fromRgba(theme::ink))
                                 .pixmap(down->iconSize())
                                 .toImage();
        // Measures from the leftmost to the rightmost column with ink. Without any ink left stays
        // at the width and right at -1, so a blank image 18 pixels wide gives -18.
        const auto inkWidth = [](const QImage &image, auto isInk) {
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (isInk(image.pixel(x, y))) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return right - left + 1;
        };
        // The icon lies on a transparent ground, so its ink is told by alpha. The button was
        // rendered onto white, so there the ink is told by darkness.
        const int arrow = inkWidth(drawn, [](QRgb p) { return qAlpha(p) > 128; });
        // A blank image measures negative, so this keeps two blank images from agreeing in the
        // comparison that follows.
        QVERIFY(arrow >= down->iconSize().width() / 3);
        QCOMPARE(inkWidth(shown, [](QRgb p) { return qGray(p) < 128; }), arrow);
    }

    // A reload makes again only the rows whose record changed, after arrows moved items too:
    // the others keep their widgets, and every row shows its record as it now is.
    void aReloadRemakesOnlyTheRowsThatChanged_data()
    {
        // movedDown and renamed are item ids, with 0 for none; titles is what the list must show
        // after the reload.
        QTest::addColumn<int>("movedDown");
        QTest::addColumn<int>("renamed");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("nothing changed") << 0 << 0
                                         << qsl({QStringLiteral("Tent \u00D73"), "Stove", "Rope", "Lamp", "Mat"});
        QTest::newRow("one renamed") << 0 << 2 << qsl({QStringLiteral("Tent \u00D73"), "Renamed", "Rope", "Lamp", "Mat"});
        // Item 1 goes below item 2 and is renamed there; its count of 3 stays in the title.
        QTest::newRow("a moved one renamed") << 1 << 1 << qsl({"Stove", QStringLiteral("Renamed \u00D73"), "Rope", "Lamp", "Mat"});
        // Item 3 goes below item 4, which gives 1, 2, 4, 3, 5, so the renamed item 4 stands third.
        QTest::newRow("another than the moved renamed")
            << 3 << 4 << qsl({QStringLiteral("Tent \u00D73"), "Stove", "Renamed", "Rope", "Mat"});
    }

    void aReloadRemakesOnlyTheRowsThatChanged()
    {
        QFETCH(int, movedDown);
        QFETCH(int, renamed);
        QFETCH(QStringList, titles);
        MasterInventoryScreen *screen = openScreen();
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("masterList"));
        // Plays the server's copy of the list. The reorder request only gets the default empty
        // reply and leaves the route as it was, so the move has to be repeated here before the
        // reload.
        Json items = packingFixture(QStringLiteral("master.json"))["items"];
        if (movedDown) {
            screen->findChild<QToolButton *>(u"master-down-" + QString::number(movedDown))->click();
            QTRY_COMPARE(m_h->calls().filter(QStringLiteral("reorder")).size(), 1);
            // Ids 1 to 5 stand in order, so item n is at index n - 1: moving item 3 down swaps
            // indexes 2 and 3.
            std::swap(items[size_t(movedDown - 1)], items[size_t(movedDown)]);
        }
        QTRY_COMPARE(list->madeRowCount(), 5);
        // A QPointer turns null when its widget is deleted, so a new widget that happens to get
        // the old address cannot pass for the one that was kept.
        std::map<qint64, QPointer<QWidget>> before;
        for (int row = 0; row < 5; ++row)
            before[screen->items()[size_t(row)].id()] = list->rowWidget(row);
        for (Json &item : items) {
            if (item["id"] == renamed)
                item["name"] = "Renamed";
        }
        m_h->routes[QStringLiteral("GET /packing/master")] = {200, Json{{"items", items}}};
        runTask(screen->load());
        QTRY_COMPARE(list->madeRowCount(), 5);
        for (int row = 0; row < 5; ++row) {
            QWidget *shown = list->rowWidget(row);
            const qint64 id = screen->items()[size_t(row)].id();
            QCOMPARE(shown->objectName(), u"masterRow-" + QString::number(id));
            QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("masterTitle"))->text(), titles[row]);
            // Checks both directions: an unchanged item must keep its very widget even if it
            // moved, and the renamed one must have got another. With renamed at 0 all five have to
            // stay.
            QCOMPARE(shown == before[id].data(), id != renamed);
        }
    }

    void arrowsSendTheWholeOrder()
    {
        MasterInventoryScreen *screen = openScreen();
        m_h->transport->clear();
        screen->findChild<QToolButton *>(QStringLiteral("master-down-1"))->click();
        QTRY_COMPARE(m_h->calls(), qsl({"POST /packing/master/reorder"}));
        // All five ids are sent, not just the two that changed places.
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"item_ids\":[2,1,3,4,5]}"));
    }

    // The list's current row is outlined while the list has the focus; an item moved by its
    // arrow takes the outline along to where it now stands.
    void theOutlineFollowsAnItemMovedByItsArrow_data()
    {
        // The arrow is named by item id, but from and to are rows: master-down-2 sits in row 1 and
        // takes its item to row 2.
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("down") << QStringLiteral("master-down-2") << 1 << 2 << false;
        QTest::newRow("up") << QStringLiteral("master-up-4") << 3 << 2 << false;
        QTest::newRow("down-from-the-top") << QStringLiteral("master-down-1") << 0 << 1 << false;
        // The press gives the list the focus and makes the pressed row current.
        QTest::newRow("down-clicked") << QStringLiteral("master-down-3") << 2 << 3 << true;
        QTest::newRow("up-clicked") << QStringLiteral("master-up-4") << 3 << 2 << true;
    }
    void theOutlineFollowsAnItemMovedByItsArrow()
    {
        QFETCH(QString, arrow);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, byMouse);
        MasterInventoryScreen *screen = openScreen();
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("masterList"));
        m_h->nav->activateWindow();
        // Only a widget in the active window has the focus, and the outline is shown only with it.
        QVERIFY(QTest::qWaitForWindowActive(m_h->nav.get()));
        // The click() used in these cases sends no mouse press, so focus and current row have to
        // be set by hand. In the mouse cases the press must do both.
        if (!byMouse) {
            list->setFocus();
            list->setCurrentRow(from);
            QTRY_VERIFY(list->hasFocus());
        }
        // The object name goes with the item, so it tells later whether the right one arrived in
        // the new row.
        const QString moved = list->rowWidget(from)->objectName();
        // The outline is drawn in the gap just above the row it goes round.
        const auto outlined = [list](int row) {
            // Delivers waiting layout requests first, so that the geometry read next is where the
            // rows now stand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRect at = list->rowWidget(row)->geometry();
            const QImage shown = list->widget()->grab().toImage();
            // Samples one pixel, two above the row's top edge and halfway along it.
            return QColor(shown.pixel(at.center().x(), at.top() - 2)) == list->palette().color(QPalette::Highlight);
        };
        // With the mouse the row becomes current only through the press, so there is no outline to
        // check beforehand.
        if (!byMouse) {
            QVERIFY(outlined(from));
            QVERIFY(!outlined(to));
        }

        m_h->transport->clear();
        if (byMouse)
            QTest::mouseClick(screen->findChild<QToolButton *>(arrow), Qt::LeftButton);
        else
            screen->findChild<QToolButton *>(arrow)->click();
        QTRY_COMPARE(m_h->calls(), qsl({"POST /packing/master/reorder"}));
        QCOMPARE(list->rowWidget(to)->objectName(), moved);
        QCOMPARE(list->currentRow(), to);
        QVERIFY(outlined(to));
        QVERIFY(!outlined(from));
    }

    // Pressing and holding anywhere on a row, or pressing its handle, lifts it; moved over the
    // fourth row and let go, it takes that place and the whole new order is sent.
    void dragSendsTheNewOrder_data()
    {
        QTest::addColumn<QString>("grip");
        // True where the press alone starts the drag, false where the row has to be held first.
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("hold-on-the-title") << QStringLiteral("masterTitle") << false;
        QTest::newRow("hold-on-the-edit-button") << QStringLiteral("master-edit-1") << false;
        QTest::newRow("handle") << QStringLiteral("master-handle-1") << true;
    }
    void dragSendsTheNewOrder()
    {
        QFETCH(QString, grip);
        QFETCH(bool, atOnce);
        MasterInventoryScreen *screen = openScreen();
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("masterList"));
        auto *first = screen->findChild<ui::Card *>(QStringLiteral("masterRow-1"));
        auto *fourth = screen->findChild<ui::Card *>(QStringLiteral("masterRow-4"));
        QWidget *pressed = first->findChild<QWidget *>(grip);
        QVERIFY(pressed);
        QSignalSpy started(list, &ui::LongList::dragStarted);
        m_h->transport->clear();

        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->rect().center());
        // No waiting in this case: the signal must have come during the press itself.
        if (atOnce)
            QCOMPARE(started.size(), 1);
        else
            QVERIFY(started.wait());
        // QTest takes positions in the pressed widget's own coordinates, while the row's geometry
        // is in those of its parent. Four pixels below the middle puts the pointer past the centre
        // of the fourth row.
        const QPoint over = pressed->mapFrom(fourth->parentWidget(), fourth->geometry().center() + QPoint(0, 4));
        // Noted before the move, since the fourth row has to slide up and make room while the
        // button is still down.
        const int fourthTop = fourth->y();
        QTest::mouseMove(pressed, over);
        QVERIFY(fourth->y() < fourthTop);
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, over);

        QTRY_COMPARE(m_h->calls(), qsl({"POST /packing/master/reorder"}));
        // Item 1 leaves row 0 for row 3, and items 2, 3 and 4 each move up by one.
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"item_ids\":[2,3,4,1,5]}"));
        QCOMPARE(screen->items().at(3).id(), 1);
        // The release ends the drag and must not count as a click as well, which on the edit
        // button would open the editor.
        QVERIFY(findShown<ui::Modal>(QStringLiteral("masterItemSheet")) == nullptr);
        // Item 2 now heads the list and item 1 no longer does, so the arrows have to be switched
        // along with the order.
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("master-up-2"))->isEnabled());
        QVERIFY(screen->findChild<QToolButton *>(QStringLiteral("master-up-1"))->isEnabled());
    }

    void selectModeRowsCannotBeDragged()
    {
        MasterInventoryScreen *screen = openScreen();
        QTRY_VERIFY(screen->findChild<QToolButton *>(QStringLiteral("master-select-mode"))->isVisible());
        screen->findChild<QToolButton *>(QStringLiteral("master-select-mode"))->click();
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("masterList"));
        QSignalSpy started(list, &ui::LongList::dragStarted);
        auto *title = screen->findChild<QLabel *>(QStringLiteral("masterTitle"));
        QTest::mousePress(title, Qt::LeftButton, {}, title->rect().center());
        // Waits 200 ms beyond the platform's press-and-hold time, so a drag would have started by
        // then if one could.
        QVERIFY(!started.wait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200));
        QTest::mouseRelease(title, Qt::LeftButton, {}, title->rect().center());
        QVERIFY(m_h->calls().filter(QStringLiteral("reorder")).isEmpty());
    }

    void failedReorderReloadsTheServersOrder()
    {
        MasterInventoryScreen *screen = openScreen();
        m_h->routes[QStringLiteral("POST /packing/master/reorder")] = {500, Json{{"error", "Busy"}}};
        m_h->transport->clear();
        // Moves the last item to the front, and the route above answers with 500.
        runTask(screen->onReorder(4, 0));
        // The failure is followed by a new load, which puts Tent back in front; the snack bar
        // shows the error text of the reply.
        QCOMPARE(m_h->calls(), qsl({"POST /packing/master/reorder", "GET /packing/master"}));
        QCOMPARE(screen->items().front().name(), QStringLiteral("Tent"));
        QTRY_COMPARE(m_h->snackBars, qsl({QStringLiteral("Busy")}));
    }

    void selectionIsSentInMasterOrder()
    {
        MasterInventoryScreen *screen = openScreen();
        QTRY_VERIFY(screen->findChild<QToolButton *>(QStringLiteral("master-select-mode"))->isVisible());
        screen->findChild<QToolButton *>(QStringLiteral("master-select-mode"))->click();
        auto *add = screen->findChild<QPushButton *>(QStringLiteral("master-add-selected"));
        QCOMPARE(add->text(), QStringLiteral("Add selected to Alps"));
        // Nothing is ticked yet, so there is nothing to add.
        QVERIFY(!add->isEnabled());
        const auto boxes = screen->findChildren<QCheckBox *>(QStringLiteral("masterSelectBox"));
        QCOMPARE(boxes.size(), 5);
        // Item 5 is ticked before item 2, yet the request has to list them as [2,5].
        boxes.at(4)->click();
        boxes.at(1)->click();
        QCOMPARE(add->text(), QStringLiteral("Add 2 selected to Alps"));
        m_h->transport->clear();
        add->click();
        QTRY_COMPARE(m_h->calls(), qsl({"POST /packing/lists/5/import-master"}));
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"master_item_ids\":[2,5]}"));
    }

    void removeAsksFirst_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("keep") << false;
        QTest::newRow("remove") << true;
    }
    void removeAsksFirst()
    {
        QFETCH(bool, remove);
        MasterInventoryScreen *screen = openScreen();
        m_h->transport->clear();
        screen->findChild<QToolButton *>(QStringLiteral("master-delete-2"))->click();
        ui::Modal *dialog = nullptr;
        QTRY_VERIFY((dialog = findShown<ui::Modal>(QStringLiteral("removeMasterDialog"))));
        dialog->findChild<QPushButton *>(remove ? QStringLiteral("removeButton") : QStringLiteral("keepButton"))->click();
        if (remove) {
            // A removal is followed by a reload, so the list shows what the server now has.
            QTRY_COMPARE(m_h->calls(), qsl({"DELETE /packing/master/items/2", "GET /packing/master"}));
        } else {
            QTRY_VERIFY(!findShown<ui::Modal>(QStringLiteral("removeMasterDialog")));
            // Lets queued work run first, so a request sent while the dialog closed would be on
            // record before the check for none.
            QCoreApplication::processEvents();
            QCOMPARE(m_h->calls(), QStringList());
        }
    }

    void editorSendsEveryKey()
    {
        MasterInventoryScreen *screen = openScreen();
        m_h->routes[QStringLiteral("POST /packing/master/items")] = {200, Json{{"item", Json{{"name", "x"}}}, {"id", 9}}};
        m_h->transport->clear();
        screen->floatingButton()->click();
        ui::Modal *sheet = nullptr;
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("masterItemSheet"))));
        sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->setText(QStringLiteral("Tarp"));
        sheet->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(m_h->calls(), qsl({"POST /packing/master/items", "GET /packing/master"}));
        // Only the name was typed. The other texts are sent as empty strings rather than left out,
        // the group is General and the quantity 1, with the keys in exactly this order.
        QCOMPARE(m_h->bodies().first(),
                 QStringLiteral("{\"name\":\"Tarp\",\"group_name\":\"General\",\"detail\":\"\",\"owner\":\"\","
                                "\"storage_location\":\"\",\"serial_number\":\"\",\"loaned_to\":\"\",\"notes\":\"\","
                                "\"quantity\":1}"));
    }

    void importSheetSendsTickedItemsInMasterOrder()
    {
        auto *host = new QWidget;
        m_h->nav->open(host, QStringLiteral("host"));
        int reloads = 0;
        // The task starts running with the call and shows the sheet, so it is kept here and waited
        // for only after the sheet has been used. The callback counts the reloads asked for.
        auto task = showMasterImportSheet(host, 5, [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        }, **m_h->session);
        ui::Modal *sheet = nullptr;
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("masterImportSheet"))));
        const auto boxes = sheet->findChildren<QCheckBox *>(QStringLiteral("importBox"));
        QCOMPARE(boxes.at(0)->text(), QStringLiteral("Tent \u00D73"));
        // One line only, although three rows of the screen have a subtitle: the serial number and
        // the loan are not shown in this sheet.
        QCOMPARE(labelTexts(sheet, QStringLiteral("importLine")), qsl({QStringLiteral("2-person  \u2022  Stored: Garage")}));
        // Item 3 is ticked before item 1, and the request must still say [1,3].
        boxes.at(2)->click();
        boxes.at(0)->click();
        auto *import = sheet->findChild<QPushButton *>(QStringLiteral("importButton"));
        QCOMPARE(import->text(), QStringLiteral("Import 2 item(s)"));
        m_h->transport->clear();
        import->click();
        // Waits for the sheet's task to end, so that the request and the reload callback are both
        // done before they are checked.
        runTask(std::move(task));
        QCOMPARE(m_h->calls(), qsl({"POST /packing/lists/5/import-master"}));
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"master_item_ids\":[1,3]}"));
        QCOMPARE(reloads, 1);
    }
};

QTEST_MAIN(TestMasterInventory)
#include "tst_masterinventory.moc"
