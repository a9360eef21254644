/*
 * Drives the packing screen through the widgets a user would touch and checks what it shows and
 * what it sends. A test puts replies into the harness's routes, opens the screen, finds widgets by
 * object name, acts on them, and then reads labels or the requests, bodies and snack bars the
 * harness recorded. Replies have to be in place before the screen opens or before a reload is
 * started, and the recorded requests are cleared just before the action under test, so the
 * comparisons see that action alone. Two tests scroll long lists from end to end and compare rows
 * with freshly made ones, using a picture of every part. Two others call the ordering and grouping
 * functions directly, with no screen.
 */
#include "app/screens/packing/mylistcard.h"
#include "app/screens/packing/packingitemsheet.h"
#include "app/screens/packing/packinglists.h"
#include "app/screens/packing/packingitemrow.h"
#include "app/screens/packing/packingscreen.h"
#include "app/screens/packing/shareditemrow.h"
#include "app/screens/trip/tilescreens.h"
#include "app/theme.h"
#include "platform/ui/chip.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/longlist.h"
#include "platform/ui/textfield.h"
#include "tests/packing/packingtest.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringBuilder>
#include <QToolButton>

#include <functional>

namespace {

// Builds a record with just the fields that grouping and ordering read. Passing no order leaves
// the sort_order key out altogether, which is a different record from one whose sort_order is 0.
PackingItem item(qint64 id, const char *name, const char *group, std::optional<qint64> order)
{
    Json raw = Json::object();
    raw["id"] = id;
    raw["name"] = name;
    raw["group_name"] = group;
    if (order)
        raw["sort_order"] = *order;
    return PackingItem(raw);
}

QStringList namesOf(const std::vector<PackingItem> &items)
{
    QStringList out;
    for (const PackingItem &i : items)
        out.append(i.name());
    return out;
}

// Texts come in the order findChildren walks the tree, which follows the order the labels were
// made in, so callers can compare whole lists. A null name, as QString() gives, matches labels of
// every name.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out.append(label->text());
    return out;
}

// What a row shows, part by part in the order its parts were made: names, texts, marks, icons,
// which parts are shown and which can be pressed.
QStringList lookOf(QWidget *row)
{
    QStringList out{row->objectName()};
    // Hashes the raw pixel bytes, so two images agree only if they also share one pixel format.
    // Both callers therefore fix a 32-bit format first, which also leaves no padding bytes at the
    // ends of the lines.
    const auto hashOf = [](const QImage &image) {
        return QString::number(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
    };
    const auto pictureOf = [&hashOf](QWidget *widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory. Without the fill, pixels the widget does not
        // paint would differ from run to run and so would the hash.
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the background behind the widget out of
        // the picture, so the hash depends on what the mark itself paints.
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return hashOf(image);
    };
    for (QWidget *part : row->findChildren<QWidget *>()) {
        // Visibility is asked relative to the row, not to the screen. A fresh row made for
        // comparison is not shown itself, so isVisible() would be false for all its parts, while
        // isVisibleTo(row) tells which parts would appear once the row did.
        QString line = QLatin1String(part->metaObject()->className()) % u'#' % part->objectName() %
                       (part->isVisibleTo(row) ? QStringLiteral(" shown") : QStringLiteral(" hidden")) %
                       (part->isEnabled() ? QString() : QStringLiteral(" disabled")) % u' ' % part->toolTip();
        if (auto *label = qobject_cast<QLabel *>(part))
            line += QStringLiteral(" text=") % label->text() % QStringLiteral(" packed=") % label->property("packed").toString();
        if (auto *button = qobject_cast<QAbstractButton *>(part))
            line += QStringLiteral(" text=") % button->text() % QStringLiteral(" checked=") % QString::number(button->isChecked()) %
                    QStringLiteral(" icon=") %
                    hashOf(button->icon().pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32));
        if (dynamic_cast<ui::IconMark *>(part))
            line += QStringLiteral(" picture=") % pictureOf(part);
        out.append(line);
    }
    return out;
}

// A reply with no list of the member's own and one list Bo shares, holding items.
Json sharedListReply(const Json &items)
{
    return Json{{"my_lists", Json::array()},
                {"shared_lists", Json::array({Json{{"list", Json{{"id", 9}, {"name", "Gear"}}},
                                                   {"owner_display_name", "Bo"},
                                                   {"items", items}}})}};
}

// Scrolls a page at a time to the end and back to the top, checking after each step; stops at the
// first failed check.
void scrollToTheEndAndBack(QScrollBar *bar, const std::function<void()> &check)
{
    // The page step is read once for both directions. The ends are read again before each step,
    // because the range may change while rows get their real heights; setValue clamps to the
    // range, so the last step lands exactly on the end.
    for (const int step : {bar->pageStep(), -bar->pageStep()}) {
        // A failing QCOMPARE inside check returns from check alone, not from this loop or from the
        // test. Asking currentTestFailed() stops the scrolling at the first failure, and callers
        // ask it again afterwards for the same reason.
        while ((step > 0 ? bar->value() < bar->maximum() : bar->value() > 0) && !QTest::currentTestFailed()) {
            bar->setValue(bar->value() + step);
            // Scrolling only moves the bar; pending layout and paint events have to run before the
            // rows for the new position can be relied on.
            QCoreApplication::processEvents();
            check();
        }
    }
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of a
// data-driven one, so every case starts with its own harness and with no routes, requests or snack
// bars left from the case before. Functions ending in _data fill the table for the function of the
// same name without that ending.
class TestPacking : public QObject
{
    Q_OBJECT

    std::unique_ptr<PackingHarness> m_h;

    // Opens the screen and waits until its first load has produced something to look at: a list
    // card, or the card that says there is none. A test wanting another reply must set the GET
    // route before calling this. The wait covers the cards, not every row in them, so tests that
    // need a certain row further down wait for it themselves.
    PackingScreen *openScreen()
    {
        auto *screen = static_cast<PackingScreen *>(createPackingScreen(m_h->context()));
        m_h->nav->open(screen, QStringLiteral("packing"));
        // QTRY_VERIFY expands to a plain return on failure, which does not compile in a function
        // returning a pointer, hence the lambda around it. After a timeout the failure is recorded
        // and the screen is still returned.
        [&] { QTRY_VERIFY(screen->findChild<MyListCard *>() || screen->findChild<QWidget *>(QStringLiteral("noListCard"))); }();
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }
    void init()
    {
        m_h = std::make_unique<PackingHarness>(Json::object());
        // Routes are keyed by method and path, and hold the status and the JSON body. Tests
        // replace the whole entry, or just its second part to change what the next reload
        // receives.
        m_h->routes[QStringLiteral("GET /packing")] = {200, packingFixture(QStringLiteral("packing.json"))};
    }
    void cleanup() { m_h.reset(); }

    // The signature joins its fields with colons, and a missing sort_order is written as null.
    // With the record below, sort_order 0 gives 7:0:false:2:Tent:false and no sort_order gives
    // 7:null:false:2:Tent:false, so the two states cannot be mistaken for each other.
    void signatureAndGroups()
    {
        Json raw = Json::object();
        raw["id"] = 7;
        raw["sort_order"] = 0;
        raw["packed"] = false;
        raw["quantity"] = 2;
        raw["name"] = "Tent";
        QCOMPARE(packing::signatureOf({PackingItem(raw)}), QStringLiteral("7:0:false:2:Tent:false"));
        raw.erase("sort_order");
        QCOMPARE(packing::signatureOf({PackingItem(raw)}), QStringLiteral("7:null:false:2:Tent:false"));

        Json blank = Json::object();
        blank["group_name"] = "";
        QCOMPARE(packing::groupOf(PackingItem(blank)), QStringLiteral("General"));
        // Only the empty name falls back to General; a name made of spaces is a group of its own
        // here. The item sheet is stricter and turns a blank group into General before sending it.
        blank["group_name"] = "  ";
        QCOMPARE(packing::groupOf(PackingItem(blank)), QStringLiteral("  "));
    }

    // Moving an item within a group must not disturb the others. Group A holds places 0, 2 and 4
    // of the whole list. Moving its index 2 to index 0 turns A1, A2, A3 into A3, A1, A2, and these
    // are dealt back into the same three places, giving A3, B1, A1, B2, A2 with both B items where
    // they were.
    void reorderKeepsTheGroupsSlots()
    {
        const std::vector<PackingItem> all = {item(1, "A1", "A", 0), item(2, "B1", "B", 1), item(3, "A2", "A", 2),
                                              item(4, "B2", "B", 3), item(5, "A3", "A", 4)};
        const std::vector<PackingItem> groupA = {all[0], all[2], all[4]};
        QCOMPARE(namesOf(packing::reorderedInGroup(all, groupA, 2, 0)),
                 qsl({"A3", "B1", "A1", "B2", "A2"}));
    }

    void showsListsGroupsAndSharedCards()
    {
        PackingScreen *screen = openScreen();
        QCOMPARE(screen->title(), QStringLiteral("Packing & Inventory"));
        auto *card = screen->findChild<MyListCard *>();
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("listTitle"))->text(), QStringLiteral("My list"));
        QCOMPARE(card->findChild<ui::Chip *>(QStringLiteral("packedChip"))->text(), QStringLiteral("1/5 packed"));
        QCOMPARE(labelTexts(card, QStringLiteral("groupHeading")), qsl({"A", "B"}));
        // The names come out group by group, all of A and then all of B, although the two groups
        // take turns in sort order, as the positions sent by the reorder tests show.
        QCOMPARE(labelTexts(card, QStringLiteral("itemName")), qsl({"A1", "A2", "A3", "B1", "B2"}));
        QCOMPARE(labelTexts(card, QStringLiteral("privateMark")), qsl({QStringLiteral("Private \u2022 shared with Bo, Cy")}));
        // Item 21 has a quantity of 2, so it can go down by one. Item 11 cannot, and its minus
        // button is disabled rather than left to send a refused value.
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("itemRow-11"))->findChild<QToolButton *>(QStringLiteral("minusButton"))->isEnabled());
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("itemRow-21"))->findChild<QToolButton *>(QStringLiteral("minusButton"))->isEnabled());

        auto *shared = screen->findChild<QToolButton *>(QStringLiteral("sharedListHeader"));
        QCOMPARE(shared->text(), QStringLiteral("Bo's Inventory\nGear \u2022 1/2 packed \u2022 view only"));
        QCOMPARE(labelTexts(screen, QStringLiteral("sharedItemLine")),
                 qsl({QStringLiteral("Qty 0 \u2022 Stored: \u2014"), QStringLiteral("Stored: Shed \u2022 Serial: X1")}));
        QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("noSharedText")));
        screenshot(m_h->nav.get(), QStringLiteral("packing"));
    }

    // The list title, the group headings and the screen's notes keep their colours and fonts: each
    // takes them from a style sheet (its own or the list's, by the kind of line it is).
    void titlesHeadingsAndNotesKeepTheirLooks_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        // Stands for a pixel size that is not checked: the comparison at the end runs for positive
        // sizes only. Colour and weight are checked in every case.
        const int any = -1;
        QTest::newRow("list title") << "lists" << "My list" << theme::ink << 20 << int(QFont::ExtraBold);
        QTest::newRow("group heading") << "lists" << "A" << theme::danger << any << int(QFont::ExtraBold);
        QTest::newRow("no list of one's own") << "empty"
                                              << "You have no packing list for this trip yet. Lists are created from the "
                                                 "packing templates on the server; once one exists it shows here."
                                              << theme::ink << any << int(QFont::Normal);
        QTest::newRow("nothing shared") << "empty" << "No one else has shared their inventory for this trip."
                                        << theme::muted << any << int(QFont::Normal);
        QTest::newRow("shared list without items") << "shared, no items" << "This list has no items yet." << theme::ink
                                                   << any << int(QFont::Normal);
    }

    void titlesHeadingsAndNotesKeepTheirLooks()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        QFETCH(QRgb, color);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        // The value "lists" matches neither branch and keeps the reply that init() installed. The
        // replacement has to happen before openScreen(), which triggers the first load.
        if (reply == u"empty")
            m_h->routes[QStringLiteral("GET /packing")] = {200, Json{{"my_lists", Json::array()}, {"shared_lists", Json::array()}}};
        else if (reply == u"shared, no items")
            m_h->routes[QStringLiteral("GET /packing")] = {200, sharedListReply(Json::array())};
        PackingScreen *screen = openScreen();
        QLabel *label = nullptr;
        // Searches again on every retry, since the label may not exist yet. The text must match in
        // full, which ties the test to the exact wording; if several labels match, the last one
        // found is checked.
        QTRY_VERIFY([&] {
            for (QLabel *candidate : screen->findChildren<QLabel *>()) {
                if (candidate->text() == text)
                    label = candidate;
            }
            return label != nullptr;
        }());
        // Style sheet colours and fonts are applied when a widget is polished, which normally
        // happens when it is first shown. A label inside a closed list may not have been shown
        // yet, so it is polished here before its palette and font are read.
        label->ensurePolished();
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor::fromRgba(color));
        QCOMPARE(label->font().weight(), weight);
        if (pixelSize > 0)
            QCOMPARE(label->font().pixelSize(), pixelSize);
        // Shown as it is, wrapping.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->wordWrap());
    }

    // Tab goes through a list card's parts in the order they stand in the card: the share switch, the
    // list, the two buttons below it; the rows, made once the card is shown, follow, each row's
    // controls left to right. A part made before the one above it would come first.
    void tabGoesThroughAListCardInTheOrderItsPartsStand()
    {
        PackingScreen *screen = openScreen();
        auto *card = screen->findChild<MyListCard *>();
        QVERIFY(card);
        // Item 22 is the last row of the card. Waiting for it makes sure the rows are there before
        // the focus chain is walked, or the walk would miss some of them.
        QTRY_VERIFY(card->findChild<QWidget *>(QStringLiteral("itemRow-22")));
        QCoreApplication::processEvents();
        QStringList order;
        QWidget *start = card->findChild<QWidget *>(QStringLiteral("shareSwitch"));
        QWidget *widget = start;
        // The focus chain is a ring through the whole window, so the walk ends when it comes back
        // to where it began. Widgets outside the card, hidden or disabled ones and those that Tab
        // skips are passed over. That is why item 21 has a minusButton entry below and item 11,
        // whose button is disabled, has none.
        do {
            if (card->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
                widget->isEnabled()) {
                QString name = widget->objectName();
                // Climbs from the widget to the card and puts the row's name in front, for example
                // itemRow-11/plusButton, since the same part names occur in each row. The climb
                // cannot run past the card, because isAncestorOf() was checked above. Widgets
                // without a name are listed by class name, as ui::Switch is.
                for (QWidget *up = widget->parentWidget(); up != card; up = up->parentWidget()) {
                    if (up->objectName().startsWith(QLatin1String("itemRow-")))
                        name = up->objectName() % u'/' % (name.isEmpty() ? QLatin1String(widget->metaObject()->className()) : name);
                }
                order.append(name.isEmpty() ? QLatin1String(widget->metaObject()->className()) : name);
            }
            widget = widget->nextInFocusChain();
        } while (widget && widget != start);
        QCOMPARE(order, qsl({"ui::Switch", "groupRows", "addItemButton", "addFromMasterButton", "itemRow-11/packedBox",
                             "itemRow-11/private-toggle-11", "itemRow-11/plusButton", "itemRow-12/packedBox",
                             "itemRow-12/private-toggle-12", "itemRow-12/plusButton", "itemRow-13/packedBox",
                             "itemRow-13/private-toggle-13", "itemRow-13/plusButton", "itemRow-21/packedBox",
                             "itemRow-21/private-toggle-21", "itemRow-21/minusButton", "itemRow-21/plusButton",
                             "itemRow-22/packedBox", "itemRow-22/private-toggle-22", "itemRow-22/plusButton"}));
    }

    // The list must cost about a screenful of widgets whatever its length. A thousand items are
    // loaded, and fewer than 60 row widgets may exist while it is closed, after it opens and at
    // each step down the page. Half the items, those with even ids, are packed, hence 500/1000 in
    // the header.
    void aLongSharedListMakesOnlyTheRowsInView()
    {
        Json items = Json::array();
        for (int i = 1; i <= 1000; ++i)
            items.push_back(Json{{"id", i}, {"name", "Shared " + std::to_string(i)}, {"packed", i % 2 == 0}});
        m_h->routes[QStringLiteral("GET /packing")] = {200, sharedListReply(items)};
        PackingScreen *screen = openScreen();
        const auto rows = [screen] {
            // A row dropped with deleteLater() stays a child of the screen until its deferred
            // delete is delivered. Delivering those events first keeps rows already given up out
            // of the count.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen->findChildren<QWidget *>(QStringLiteral("sharedItemRow"));
        };
        // Closed, the list has made at most a screenful.
        QVERIFY(rows().size() < 60);
        auto *header = screen->findChild<QToolButton *>(QStringLiteral("sharedListHeader"));
        QCOMPARE(header->text(), QStringLiteral("Bo's Inventory\nGear \u2022 500/1000 packed \u2022 view only"));
        header->click();
        auto *body = screen->findChild<ui::LongList *>(QStringLiteral("sharedListBody"));
        QVERIFY(body && body->isVisible());
        QTRY_VERIFY(!rows().isEmpty());
        screenshot(m_h->nav.get(), QStringLiteral("packing-shared-open"));
        QVERIFY(rows().size() < 60);
        // The page scrolls, the list makes the rows the page shows.
        auto *page = screen->findChild<QAbstractScrollArea *>(QStringLiteral("packingList"));
        QScrollBar *bar = page->verticalScrollBar();
        // The page must claim the height of the whole list although few rows exist. Waiting for a
        // range of more than ten viewports also keeps the loop below from ending at once on a
        // range that has not grown yet.
        QTRY_VERIFY(bar->maximum() > 10 * page->viewport()->height());
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            QVERIFY(rows().size() < 60);
        }
        // Row indexes start at 0, so index 999 is the item with id 1000. With the page at its end
        // that row exists, while one in the middle of the list has no widget.
        QVERIFY(body->rowWidget(999));
        QVERIFY(!body->rowWidget(500));
        QCOMPARE(body->rowWidget(999)->findChild<QLabel *>(QStringLiteral("sharedItemName"))->text(),
                 QStringLiteral("Shared 1000"));
        // The last row is where the page shows it.
        const QPoint last = body->rowWidget(999)->mapTo(page->viewport(), QPoint());
        QVERIFY(last.y() >= 0 && last.y() < page->viewport()->height());
    }

    void emptyReplyShowsBothNotes()
    {
        // The reply lacks both keys instead of holding empty arrays, and the screen has to treat
        // the two alike.
        m_h->routes[QStringLiteral("GET /packing")] = {200, Json::object()};
        PackingScreen *screen = openScreen();
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("noListCard")));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("noSharedText")));
    }

    void reorderSendsChangedPositionsAndStopsAtAFailure_data()
    {
        QTest::addColumn<bool>("failSecond");
        QTest::newRow("all succeed") << false;
        QTest::newRow("second fails") << true;
    }
    void reorderSendsChangedPositionsAndStopsAtAFailure()
    {
        QFETCH(bool, failSecond);
        PackingScreen *screen = openScreen();
        auto *card = screen->findChild<MyListCard *>();
        if (failSecond)
            m_h->routes[QStringLiteral("PUT /packing/items/11")] = {500, Json{{"error", "Nope"}}};
        // Drops the requests of the first load, so the exact comparison below begins with the
        // first PUT.
        m_h->transport->clear();
        runTask(card->reorderInGroup(QStringLiteral("A"), 2, 0));
        if (failSecond) {
            // After the failure on item 11 nothing is sent for item 12, but the reload still
            // follows. The first PUT has already gone through, so the shown order has to be
            // fetched again rather than assumed.
            QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/13", "PUT /packing/items/11", "GET /packing"}));
            QTRY_COMPARE(m_h->snackBars, qsl({QStringLiteral("Nope")}));
        } else {
            QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/13", "PUT /packing/items/11", "PUT /packing/items/12",
                                                "GET /packing"}));
            // The numbers are places in the whole list, not in the group. Group A owns 0, 2 and 4,
            // so moving index 2 to the front sends 0 for item 13, 2 for item 11 and 4 for item 12.
            // The reload comes fourth, so the first three bodies are those of the updates.
            QCOMPARE(m_h->bodies().mid(0, 3), qsl({"{\"sort_order\":0}", "{\"sort_order\":2}", "{\"sort_order\":4}"}));
        }
    }

    // A reload whose records differ from the shown ones in any field shows the new record; its
    // editor then starts from it, not from the old copy.
    void reloadShowsEveryChangedField_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("detail") << qint64(21) << "detail" << "Green" << "Green";
        // The group is not written in the row, so the expected text is left empty. That makes the
        // test look for a heading C in the card instead of a label in the row.
        QTest::newRow("group") << qint64(21) << "group_name" << "C" << "";
        QTest::newRow("storage") << qint64(21) << "storage_location" << "Attic" << "Stored: Attic";
        QTest::newRow("serial") << qint64(21) << "serial_number" << "S-1" << "Serial: S-1";
        QTest::newRow("loaned-to") << qint64(22) << "loaned_to" << "Eve" << "Loaned to: Eve";
        QTest::newRow("viewers") << qint64(12) << "viewer_names" << "Di" << QStringLiteral("Private \u2022 shared with Di");
    }
    void reloadShowsEveryChangedField()
    {
        QFETCH(qint64, id);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        PackingScreen *screen = openScreen();
        // Works on a copy of the reply, changes one field of one record and puts the copy back
        // before the reload. The changed record is kept so that the card's item can be compared
        // with it in full, not just in the field under test.
        Json reply = m_h->routes[QStringLiteral("GET /packing")].second;
        Json changed;
        for (Json &record : reply["my_lists"][0]["items"]) {
            if (record["id"] == id) {
                if (field == u"viewer_names")
                    record[field.toStdString()] = Json::array({value.toStdString()});
                else
                    record[field.toStdString()] = value.toStdString();
                changed = record;
            }
        }
        m_h->routes[QStringLiteral("GET /packing")].second = reply;
        runTask(screen->load());

        auto *card = screen->findChild<MyListCard *>();
        const auto found = std::find_if(card->items().begin(), card->items().end(),
                                        [id](const PackingItem &item) { return item.id() == id; });
        QVERIFY(found != card->items().end());
        QCOMPARE(found->raw(), changed);
        auto *row = card->findChild<QWidget *>(QStringLiteral("itemRow-%1").arg(id));
        QVERIFY(row);
        if (shown.isEmpty())
            QVERIFY(labelTexts(card, QStringLiteral("groupHeading")).contains(value));
        else
            QVERIFY2(labelTexts(row, QString()).contains(shown), qPrintable(labelTexts(row, QString()).join(u'|')));
        // The editor opened from the row starts from the new record.
        m_h->transport->clear();
        QTest::mouseClick(row->findChild<QWidget *>(QStringLiteral("itemDetails")), Qt::LeftButton);
        ui::Modal *sheet = nullptr;
        // The sheet opens some time after the click, so the lookup is repeated until it gives a
        // modal. The inner parentheses mark the assignment as meant and keep it one argument of
        // the macro.
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("packingItemSheet"))));
        // Saving without touching a field sends what the editor was filled with. If the row still
        // held the old record, the old value would turn up in the body. The viewers case is left
        // out of the body comparison and ends with the request's path.
        sheet->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY(!m_h->calls().isEmpty());
        QCOMPARE(m_h->calls().first(), QStringLiteral("PUT /packing/items/%1").arg(id));
        const Json sent = Json::parse(m_h->bodies().first().toStdString());
        if (field != u"viewer_names")
            QCOMPARE(QString::fromStdString(sent[field.toStdString()].get<std::string>()), value);
    }

    // A reload makes again the row of a record written otherwise than before (even a number written
    // as another kind of number), and keeps the rows of records written as before.
    void reloadMakesAgainOnlyTheRowsOfChangedRecords_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("madeAgain");
        QTest::newRow("nothing") << QString() << QString() << false;
        QTest::newRow("same-name") << "name" << "\"B1\"" << false;
        QTest::newRow("name") << "name" << "\"B1 renamed\"" << true;
        QTest::newRow("quantity") << "quantity" << "3" << true;
        // The quantity of item 21 is 2, so 2.0 is the same amount in another spelling. The row is
        // made again all the same, whereas writing the same name "B1" once more keeps it.
        QTest::newRow("quantity-as-float") << "quantity" << "2.0" << true;
        QTest::newRow("new-field") << "storage_location" << "\"Attic\"" << true;
    }
    void reloadMakesAgainOnlyTheRowsOfChangedRecords()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, madeAgain);
        constexpr qint64 changedId = 21;
        PackingScreen *screen = openScreen();
        auto *card = screen->findChild<MyListCard *>();
        QVERIFY(card);
        // The pointers become null when their rows are deleted. With raw pointers, a new row
        // placed at a freed address could pass for the old one.
        QHash<qint64, QPointer<QWidget>> rows;
        for (const PackingItem &item : card->items()) {
            QWidget *row = card->findChild<QWidget *>(QStringLiteral("itemRow-%1").arg(item.id()));
            QVERIFY(row);
            rows.insert(item.id(), row);
        }
        QCOMPARE(rows.size(), 5);

        Json reply = m_h->routes[QStringLiteral("GET /packing")].second;
        if (!field.isEmpty()) {
            for (Json &record : reply["my_lists"][0]["items"]) {
                if (record["id"] == changedId)
                    record[field.toStdString()] = Json::parse(value.toStdString());
            }
        }
        m_h->routes[QStringLiteral("GET /packing")].second = reply;
        runTask(screen->load());
        // Lets rows that were given up during the reload go before any lookup by name, since one
        // still waiting for deletion could be found in place of its successor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(screen->findChild<MyListCard *>(), card);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            QWidget *now = card->findChild<QWidget *>(QStringLiteral("itemRow-%1").arg(it.key()));
            QVERIFY(now);
            const bool remade = now != it.value().data();
            // Checks both directions at once: row 21 must be a new widget exactly when the case
            // says so, and the other four must be the same widgets as before in every case.
            QCOMPARE(remade, madeAgain && it.key() == changedId);
        }
        if (field == u"name") {
            QWidget *row = card->findChild<QWidget *>(QStringLiteral("itemRow-%1").arg(changedId));
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("itemName"))->text(),
                     QString::fromStdString(Json::parse(value.toStdString()).get<std::string>()));
        }
    }

    // A reload gives each list card its own list again, by the list's id: the cards stay (with the
    // rows they made) and show what the server now holds, in the reply's order; a list no longer
    // there goes, a new one comes.
    void aReloadGivesEachCardItsOwnList()
    {
        // Makes a list with a single item whose id follows from the list's, so list 1 holds item
        // 11 and list 2 holds item 21, and no id is used twice in a reply.
        const auto list = [](qint64 id, const char *name, const char *item) {
            return Json{{"list", Json{{"id", id}, {"name", name}}},
                        {"items", Json::array({Json{{"id", id * 10 + 1}, {"name", item}, {"group_name", "G"}}})}};
        };
        m_h->routes[QStringLiteral("GET /packing")] = {
            200, Json{{"my_lists", Json::array({list(1, "One", "first"), list(2, "Two", "second")})}, {"shared_lists", Json::array()}}};
        PackingScreen *screen = openScreen();
        const auto cards = [screen] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QList<MyListCard *> out;
            for (MyListCard *card : screen->findChildren<MyListCard *>()) {
                if (!card->isHidden())
                    out.append(card);
            }
            // findChildren gives the cards in tree order, which need not be their order on the
            // page once cards are kept and moved. Sorting by height gives the order a user sees.
            // Hidden cards are skipped and pending deletions carried out first, so that a card on
            // its way out is not counted.
            std::sort(out.begin(), out.end(), [](MyListCard *a, MyListCard *b) { return a->y() < b->y(); });
            return out;
        };
        const auto shown = [](MyListCard *card) -> QString {
            return card->findChild<QLabel *>(QStringLiteral("listTitle"))->text() + u':' +
                   card->items().front().name();
        };
        QTRY_COMPARE(cards().size(), 2);
        const QList<MyListCard *> before = cards();
        QCOMPARE(shown(before[0]), QStringLiteral("One:first"));
        QCOMPARE(shown(before[1]), QStringLiteral("Two:second"));

        // Swaps the two lists, renames them and their items, and adds a third. Cards matched by
        // place would keep their order and merely change their texts; matched by id, the card of
        // list 2 moves to the top and that of list 1 goes below it, which the pointer comparisons
        // tell apart.
        m_h->routes[QStringLiteral("GET /packing")].second =
            Json{{"my_lists", Json::array({list(2, "Two again", "second again"), list(1, "One again", "first again"),
                                           list(3, "Three", "third")})},
                 {"shared_lists", Json::array()}};
        runTask(screen->load());
        QTRY_COMPARE(cards().size(), 3);
        const QList<MyListCard *> after = cards();
        QCOMPARE(after[0], before[1]);
        QCOMPARE(after[1], before[0]);
        QCOMPARE(shown(after[0]), QStringLiteral("Two again:second again"));
        QCOMPARE(shown(after[1]), QStringLiteral("One again:first again"));
        QCOMPARE(shown(after[2]), QStringLiteral("Three:third"));

        m_h->routes[QStringLiteral("GET /packing")].second =
            Json{{"my_lists", Json::array({list(3, "Three", "third")})}, {"shared_lists", Json::array()}};
        runTask(screen->load());
        QTRY_COMPARE(cards().size(), 1);
        QCOMPARE(cards()[0], after[2]);
        QCOMPARE(shown(cards()[0]), QStringLiteral("Three:third"));
    }

    // Press and hold anywhere on a row (or press its handle), move over the last row of the group,
    // let go: the group's new order is saved, position by position.
    void dragInAGroupSavesTheNewOrder_data()
    {
        QTest::addColumn<QString>("grip");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("hold-on-the-name") << QStringLiteral("itemName") << false;
        QTest::newRow("hold-on-the-plus-button") << QStringLiteral("plusButton") << false;
        QTest::newRow("handle") << QStringLiteral("trip-handle-11") << true;
    }
    void dragInAGroupSavesTheNewOrder()
    {
        QFETCH(QString, grip);
        QFETCH(bool, atOnce);
        PackingScreen *screen = openScreen();
        auto *first = screen->findChild<QWidget *>(QStringLiteral("itemRow-11"));
        auto *last = screen->findChild<QWidget *>(QStringLiteral("itemRow-13"));
        // The list is three parents above a row. The cast gives null if that nesting changes, and
        // the check after it stops the test there.
        auto *list = qobject_cast<ui::LongList *>(last->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(list);
        QWidget *pressed = first->findChild<QWidget *>(grip);
        QVERIFY(pressed);
        // The spy has to exist before the press, because the handle starts the drag during the
        // press itself.
        QSignalSpy started(list, &ui::LongList::dragStarted);
        m_h->transport->clear();

        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->rect().center());
        // The handle must have started the drag by the time the press returns. Elsewhere on the
        // row the drag begins after a hold; wait() counts only signals that arrive after it is
        // called, so a drag begun by the press itself would make that case time out.
        if (atOnce)
            QCOMPARE(started.size(), 1);
        else
            QVERIFY(started.wait());
        // Mouse events keep going to the pressed widget, so the target is expressed in its
        // coordinates. The point lies 4 pixels below the middle of the last row, past the point
        // where the two should change places.
        const QPoint over = pressed->mapFrom(last->parentWidget(), last->geometry().center() + QPoint(0, 4));
        const int lastTop = last->y();
        QTest::mouseMove(pressed, over);
        // The last row gives way while the drag is still going on, before the button is released.
        QVERIFY(last->y() < lastTop);
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, over);

        // Dragging item 11 to the end turns 11, 12, 13 into 12, 13, 11. The group's places in the
        // whole list are 0, 2 and 4, and they are sent in that order.
        QTRY_COMPARE(m_h->calls(), qsl({"PUT /packing/items/12", "PUT /packing/items/13", "PUT /packing/items/11",
                                        "GET /packing"}));
        QCOMPARE(m_h->bodies().mid(0, 3), qsl({"{\"sort_order\":0}", "{\"sort_order\":2}", "{\"sort_order\":4}"}));
        // The release ends a drag and must not also count as a click, which would open the item's
        // editor.
        QVERIFY(!findShown<ui::Modal>(QStringLiteral("packingItemSheet")));
    }

    // The groups are sections of one list: a drag in a group below the first saves positions
    // counted inside that group.
    void dragInALaterGroupSavesItsOrder()
    {
        PackingScreen *screen = openScreen();
        auto *first = screen->findChild<QWidget *>(QStringLiteral("itemRow-21"));
        auto *last = screen->findChild<QWidget *>(QStringLiteral("itemRow-22"));
        QVERIFY(first && last);
        QWidget *handle = last->findChild<QWidget *>(QStringLiteral("trip-handle-22"));
        QVERIFY(handle);
        m_h->transport->clear();

        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // Aims 4 pixels above the middle of item 21, so that item 22 goes before it. Group B owns
        // places 1 and 3 of the whole list; item 22 gets 1 and item 21 gets 3. Counting from the
        // top of the list instead of the group would move the wrong items.
        const QPoint over = handle->mapFrom(first->parentWidget(), first->geometry().center() - QPoint(0, 4));
        QTest::mouseMove(handle, over);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, over);

        QTRY_COMPARE(m_h->calls(), qsl({"PUT /packing/items/22", "PUT /packing/items/21", "GET /packing"}));
        QCOMPARE(m_h->bodies().mid(0, 2), qsl({"{\"sort_order\":1}", "{\"sort_order\":3}"}));
    }

    // Each control on a row sends one PUT holding just the field it changes, followed by one
    // reload. The GET route stays the same throughout, so each reload brings back the original
    // record; that is why plus sends 3 for a quantity of 2 whatever was sent before.
    void rowActionsSendPartialUpdates()
    {
        PackingScreen *screen = openScreen();
        m_h->transport->clear();
        auto *row = screen->findChild<QWidget *>(QStringLiteral("itemRow-21"));
        row->findChild<QCheckBox *>(QStringLiteral("packedBox"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/21", "GET /packing"}));
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"packed\":true}"));

        m_h->transport->clear();
        // Looked up again because a reload makes new rows for changed records, and a pointer from
        // before it might be dangling.
        row = screen->findChild<QWidget *>(QStringLiteral("itemRow-21"));
        row->findChild<QToolButton *>(QStringLiteral("plusButton"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"quantity\":3}"));

        // A private item is made public at once.
        m_h->transport->clear();
        // Taking privacy away needs no further question, so the request goes out at once. Making
        // an item private first opens a sheet to choose who may see it.
        screen->findChild<QToolButton *>(QStringLiteral("private-toggle-12"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"is_private\":false}"));

        // A failed update shows the failure and does not reload.
        m_h->routes[QStringLiteral("PUT /packing/items/22")] = {500, Json{{"error", "Locked"}}};
        m_h->transport->clear();
        screen->findChild<QWidget *>(QStringLiteral("itemRow-22"))->findChild<QToolButton *>(QStringLiteral("plusButton"))->click();
        QTRY_COMPARE(m_h->snackBars.size(), 1);
        // Nothing was saved, so there is nothing to fetch: the refused PUT stands alone, with no
        // GET after it.
        QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/22"}));
    }

    void newItemWithOnlyANameSendsTheDefaults()
    {
        PackingScreen *screen = openScreen();
        m_h->transport->clear();
        auto *card = screen->findChild<MyListCard *>();
        card->findChild<QPushButton *>(QStringLiteral("addItemButton"))->click();
        ui::Modal *sheet = nullptr;
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("packingItemSheet"))));
        // Spaces around the name are cut off, and a group of spaces alone becomes General. The
        // body must match as text, so the order of its keys counts too, and fields left empty are
        // sent as empty strings instead of being left out.
        sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->setText(QStringLiteral("  Tent "));
        sheet->findChild<ui::TextField *>(QStringLiteral("groupField"))->setText(QStringLiteral("   "));
        sheet->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->calls(), qsl({"POST /packing/lists/5/items", "GET /packing"}));
        QCOMPARE(m_h->bodies().first(),
                 QStringLiteral("{\"name\":\"Tent\",\"group_name\":\"General\",\"storage_location\":\"\",\"serial_number\":\"\","
                                "\"loaned_to\":\"\",\"notes\":\"\",\"quantity\":1,\"is_private\":false}"));
    }

    void deletingAnItemClosesTheSheetAndReloadsOnce()
    {
        PackingScreen *screen = openScreen();
        m_h->transport->clear();
        auto *details = screen->findChild<QWidget *>(QStringLiteral("itemRow-21"))->findChild<QWidget *>(QStringLiteral("itemDetails"));
        QTest::mouseClick(details, Qt::LeftButton);
        ui::Modal *sheet = nullptr;
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("packingItemSheet"))));
        QCOMPARE(sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->text(), QStringLiteral("B1"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("quantityValue"))->text(), QStringLiteral("2"));
        sheet->findChild<QPushButton *>(QStringLiteral("deleteItemButton"))->click();
        // Closing the sheet causes a reload by itself, as the next test shows, and so might the
        // deletion. One GET after the DELETE is expected for both together.
        QTRY_COMPARE(m_h->calls(), qsl({"DELETE /packing/items/21", "GET /packing"}));
        QTRY_VERIFY(!findShown<ui::Modal>(QStringLiteral("packingItemSheet")));
    }

    void sheetClosedWithoutSavingStillReloads()
    {
        PackingScreen *screen = openScreen();
        m_h->transport->clear();
        screen->findChild<MyListCard *>()->findChild<QPushButton *>(QStringLiteral("addItemButton"))->click();
        ui::Modal *sheet = nullptr;
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("packingItemSheet"))));
        // The sheet is left without a save, so no POST may appear, yet the list is fetched once.
        sheet->dismiss();
        QTRY_COMPARE(m_h->calls(), qsl({"GET /packing"}));
    }

    // A long own list shows the rows that scroll out of view again with the items scrolling in:
    // each looks as a row made for its item would, and its presses act on the item it shows.
    void ownRowsShownAgainLookAndActAsFreshOnes()
    {
        constexpr int count = 600;
        Json items = Json::array();
        for (int i = 1; i <= count; ++i) {
            // Some names wrap onto a second line: a row shown again may need another height.
            const std::string wraps = i % 7 == 0 ? " with a name long enough to wrap onto a second line of its row" : "";
            // Different divisors mix the properties, so that a reused row passes from one
            // combination to another. Item 35, for instance, wraps, has a serial number, is lent
            // out, has a quantity of 4 and is not packed. The sort order equals the index in the
            // array and the groups are runs of 100, G0 to G5, so row r of the list shows items[r];
            // the checks below depend on that.
            Json raw{{"id", 1000 + i}, {"name", "Item " + std::to_string(i) + wraps}, {"group_name", "G" + std::to_string((i - 1) / 100)},
                     {"sort_order", i - 1}, {"packed", i % 3 == 0}, {"quantity", 1 + i % 4}};
            if (i % 4 == 1)
                raw["detail"] = "Detail " + std::to_string(i);
            if (i % 4 == 2) {
                raw["is_private"] = true;
                // Gives private items both with and without viewers: item 10 names one and item 6
                // names none. A reused row must drop the viewers of the item it showed before.
                raw["viewer_names"] = i % 8 == 2 ? Json::array({"Bo"}) : Json::array();
            }
            if (i % 4 == 3)
                raw["loaned_to"] = "Dee " + std::to_string(i);
            if (i % 5 == 0)
                raw["serial_number"] = "S" + std::to_string(i);
            items.push_back(raw);
        }
        m_h->routes[QStringLiteral("GET /packing")] = {
            200, Json{{"my_lists", Json::array({Json{{"list", Json{{"id", 5}, {"name", "Long"}}}, {"items", items}}})},
                      {"shared_lists", Json::array()}}};
        PackingScreen *screen = openScreen();
        auto *page = screen->findChild<QAbstractScrollArea *>(QStringLiteral("packingList"));
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("groupRows"));
        QVERIFY(page && list);
        QScrollBar *bar = page->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10 * page->viewport()->height());

        // Counts row widgets seen for the first time. It stays far below the number of items only
        // if rows are used again.
        int made = 0;
        QPointer<QWidget> rebound;
        const auto checkRows = [&] {
            for (int r = 0; r < count; ++r) {
                QWidget *row = list->rowWidget(r);
                if (!row)
                    continue;
                const QString name = QStringLiteral("itemRow-%1").arg(1001 + r);
                // Each row is stamped with the name it had when first seen. A row without the
                // stamp is new; one whose stamp differs from its present name has since been given
                // another item, and the latest such row is kept for the presses at the end.
                if (!row->property("firstShown").isValid()) {
                    row->setProperty("firstShown", name);
                    ++made;
                } else if (row->property("firstShown").toString() != name) {
                    rebound = row;
                }
                const Json &raw = items[size_t(r)];
                QCOMPARE(row->objectName(), name);
                // Made under the list, a fresh row takes the list's style: its height for the row's
                // width is the height the row shown again must have.
                PackingItemRow fresh{PackingItem(raw), {}, list->widget()};
                // The fresh row is not shown, so its style has not been applied yet. Without this,
                // its fonts, and with them its pictures and height, could differ from those of the
                // row in view.
                fresh.ensurePolished();
                QCOMPARE(lookOf(row), lookOf(&fresh));
                QCOMPARE(row->height(), fresh.heightForWidth(row->width()));
                // The list's style sheet crosses a packed name out, in a row shown again too.
                QCOMPARE(row->findChild<QLabel *>(QStringLiteral("itemName"))->font().strikeOut(), raw["packed"].get<bool>());
            }
        };
        checkRows();
        screenshot(m_h->nav.get(), QStringLiteral("packing-long-fresh"));
        bool reachedTheEnd = false;
        scrollToTheEndAndBack(bar, [&] {
            checkRows();
            // Remembers whether the last item ever had a row, because by the end the page is back
            // at the top. Without it, a scroll that stopped short would go unnoticed.
            reachedTheEnd = reachedTheEnd || list->rowWidget(count - 1);
        });
        // Failures inside checkRows do not leave this function by themselves, so the test has to
        // stop here before it goes on to press buttons.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(reachedTheEnd);
        screenshot(m_h->nav.get(), QStringLiteral("packing-long-shown-again"));
        // Rows were made for a few screenfuls, not one for each item.
        QVERIFY2(made < count / 4, qPrintable(QString::number(made)));

        // A row shown again with another item acts on that item.
        QVERIFY(rebound && rebound->isVisible());
        // Reads the id back from the name: itemRow-1037 gives 1037, and 1037 - 1001 = 36 is its
        // index in items. The expected values thus come from the data sent, not from the row under
        // test.
        const qint64 id = rebound->objectName().section(u'-', 1).toLongLong();
        const PackingItem shown(items[size_t(id - 1001)]);
        m_h->transport->clear();
        rebound->findChild<QToolButton *>(QStringLiteral("plusButton"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->calls().first(), QStringLiteral("PUT /packing/items/%1").arg(id));
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"quantity\":%1}").arg(shown.quantity() + 1));
        m_h->transport->clear();
        // The press above caused a reload, so the row is looked up by its present name instead of
        // through the old pointer. The reply has not changed, so the box still starts from the
        // item's own packed state and sends the opposite.
        auto *row = screen->findChild<QWidget *>(QStringLiteral("itemRow-%1").arg(id));
        QVERIFY(row);
        row->findChild<QCheckBox *>(QStringLiteral("packedBox"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->calls().first(), QStringLiteral("PUT /packing/items/%1").arg(id));
        QCOMPARE(m_h->bodies().first(),
                 QStringLiteral("{\"packed\":%1}").arg(pickBool(shown.raw(), {"packed"}) ? QStringLiteral("false") : QStringLiteral("true")));
    }

    // The rows of a long shared list are shown again with the items scrolling in, each as a row
    // made for its item would look.
    void sharedRowsShownAgainLookAsFreshOnes()
    {
        constexpr int count = 1000;
        Json items = Json::array();
        for (int i = 1; i <= count; ++i) {
            const std::string wraps = i % 7 == 0 ? " with a name long enough to wrap onto a second line of its row" : "";
            // Quantities run from 0 to 3, so zero is among the values a reused row has to switch
            // to and from. Storage and lending are present on some items only, which makes rows
            // lose parts as well as gain them.
            Json raw{{"id", i}, {"name", "Shared " + std::to_string(i) + wraps}, {"packed", i % 3 == 0}, {"quantity", i % 4}};
            if (i % 2 == 0)
                raw["storage_location"] = "Shelf " + std::to_string(i);
            if (i % 5 == 0)
                raw["loaned_to"] = "Dee";
            items.push_back(raw);
        }
        m_h->routes[QStringLiteral("GET /packing")] = {200, sharedListReply(items)};
        PackingScreen *screen = openScreen();
        screen->findChild<QToolButton *>(QStringLiteral("sharedListHeader"))->click();
        auto *body = screen->findChild<ui::LongList *>(QStringLiteral("sharedListBody"));
        auto *page = screen->findChild<QAbstractScrollArea *>(QStringLiteral("packingList"));
        QVERIFY(body && page);
        QScrollBar *bar = page->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10 * page->viewport()->height());
        // Lets the opened list make its first rows before the picture is taken.
        QCoreApplication::processEvents();
        screenshot(m_h->nav.get(), QStringLiteral("packing-shared-long-fresh"));
        int made = 0;
        int shownAgain = 0;
        const auto checkRows = [&] {
            for (int r = 0; r < count; ++r) {
                QWidget *row = body->rowWidget(r);
                if (!row)
                    continue;
                if (!row->property("firstShown").isValid()) {
                    row->setProperty("firstShown", r);
                    ++made;
                } else if (row->property("firstShown").toInt() != r) {
                    // Counts sightings, not different rows: a row showing another item than at
                    // first adds one at each check. It only has to end above zero, which proves
                    // that the comparisons covered reused rows and not just new ones.
                    ++shownAgain;
                }
                const Json &raw = items[size_t(r)];
                SharedItemRow fresh(PackingItem(raw), body->widget());
                fresh.ensurePolished();
                QCOMPARE(lookOf(row), lookOf(&fresh));
                QCOMPARE(row->height(), fresh.heightForWidth(row->width()));
                QCOMPARE(row->findChild<QLabel *>(QStringLiteral("sharedItemName"))->font().strikeOut(),
                         raw["packed"].get<bool>());
            }
        };
        scrollToTheEndAndBack(bar, checkRows);
        QVERIFY(!QTest::currentTestFailed());
        screenshot(m_h->nav.get(), QStringLiteral("packing-shared-long-shown-again"));
        QVERIFY(shownAgain > 0);
        // Fewer than 125 row widgets may be seen over the whole way down and back for 1000 items.
        QVERIFY2(made < count / 8, qPrintable(QString::number(made)));
    }

    void privacySheetListsOtherMembersOnly()
    {
        Json graph = Json::object();
        graph["members"] = Json::array({Json{{"user_id", 1}, {"display_name", "Ana"}},
                                        Json{{"user_id", 2}, {"display_name", "Bo"}},
                                        Json{{"user_id", 3}, {"email", "cy@example.test"}}});
        // The members come from the trip data, not from the packing reply, and are put in place
        // before the screen opens. The third has no display name and must be listed by e-mail
        // address; user 1 is expected to be missing from the choices.
        m_h->source->replace(graph);
        PackingScreen *screen = openScreen();
        m_h->transport->clear();
        screen->findChild<QToolButton *>(QStringLiteral("private-toggle-13"))->click();
        ui::Modal *sheet = nullptr;
        QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("privateShareSheet"))));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("privateShareTitle"))->text(), QStringLiteral("Make \"A3\" private"));
        QStringList names;
        const auto boxes = sheet->findChildren<QCheckBox *>(QStringLiteral("viewerBox"));
        for (QCheckBox *box : boxes)
            names.append(box->text());
        QCOMPARE(names, qsl({"Bo", "cy@example.test"}));
        // The boxes are ticked from the bottom up, and the ids are expected as 3, 2: they are sent
        // in the order of ticking, not in the order of the list.
        boxes.at(1)->click();
        boxes.at(0)->click();
        sheet->findChild<QPushButton *>(QStringLiteral("makePrivateButton"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"is_private\":true,\"viewer_user_ids\":[3,2]}"));
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots. The class
// is declared in a .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestPacking)
#include "tst_packing.moc"
