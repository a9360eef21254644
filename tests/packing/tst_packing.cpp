#include "app/screens/packing/mylistcard.h"
#include "app/screens/packing/packingitemsheet.h"
#include "app/screens/packing/packinglists.h"
#include "app/screens/packing/packingscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "platform/ui/chip.h"
#include "platform/ui/textfield.h"
#include "tests/packing/packingtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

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

QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out.append(label->text());
    return out;
}

} // namespace

class TestPacking : public QObject
{
    Q_OBJECT

    std::unique_ptr<PackingHarness> m_h;

    PackingScreen *openScreen()
    {
        auto *screen = static_cast<PackingScreen *>(createPackingScreen(m_h->context()));
        m_h->nav->open(screen, QStringLiteral("packing"));
        [&] { QTRY_VERIFY(screen->findChild<MyListCard *>() || screen->findChild<QWidget *>(QStringLiteral("noListCard"))); }();
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }
    void init()
    {
        m_h = std::make_unique<PackingHarness>(Json::object());
        m_h->routes[QStringLiteral("GET /packing")] = {200, packingFixture(QStringLiteral("packing.json"))};
    }
    void cleanup() { m_h.reset(); }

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
        blank["group_name"] = "  ";
        QCOMPARE(packing::groupOf(PackingItem(blank)), QStringLiteral("  "));
    }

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
        QCOMPARE(labelTexts(card, QStringLiteral("itemName")), qsl({"A1", "A2", "A3", "B1", "B2"}));
        QCOMPARE(labelTexts(card, QStringLiteral("privateMark")), qsl({QStringLiteral("Private \u2022 shared with Bo, Cy")}));
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("itemRow-11"))->findChild<QToolButton *>(QStringLiteral("minusButton"))->isEnabled());
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("itemRow-21"))->findChild<QToolButton *>(QStringLiteral("minusButton"))->isEnabled());

        auto *shared = screen->findChild<QToolButton *>(QStringLiteral("sharedListHeader"));
        QCOMPARE(shared->text(), QStringLiteral("Bo's Inventory\nGear \u2022 1/2 packed \u2022 view only"));
        QCOMPARE(labelTexts(screen, QStringLiteral("sharedItemLine")),
                 qsl({QStringLiteral("Qty 0 \u2022 Stored: \u2014"), QStringLiteral("Stored: Shed \u2022 Serial: X1")}));
        QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("noSharedText")));
    }

    void emptyReplyShowsBothNotes()
    {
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
        m_h->transport->clear();
        runTask(card->reorderInGroup(QStringLiteral("A"), 2, 0));
        if (failSecond) {
            QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/13", "PUT /packing/items/11", "GET /packing"}));
            QTRY_COMPARE(m_h->snackBars, qsl({QStringLiteral("Nope")}));
        } else {
            QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/13", "PUT /packing/items/11", "PUT /packing/items/12",
                                                "GET /packing"}));
            QCOMPARE(m_h->bodies().mid(0, 3), qsl({"{\"sort_order\":0}", "{\"sort_order\":2}", "{\"sort_order\":4}"}));
        }
    }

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
        row = screen->findChild<QWidget *>(QStringLiteral("itemRow-21"));
        row->findChild<QToolButton *>(QStringLiteral("plusButton"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"quantity\":3}"));

        // A private item is made public at once.
        m_h->transport->clear();
        screen->findChild<QToolButton *>(QStringLiteral("private-toggle-12"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"is_private\":false}"));

        // A failed update shows the failure and does not reload.
        m_h->routes[QStringLiteral("PUT /packing/items/22")] = {500, Json{{"error", "Locked"}}};
        m_h->transport->clear();
        screen->findChild<QWidget *>(QStringLiteral("itemRow-22"))->findChild<QToolButton *>(QStringLiteral("plusButton"))->click();
        QTRY_COMPARE(m_h->snackBars.size(), 1);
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
        sheet->dismiss();
        QTRY_COMPARE(m_h->calls(), qsl({"GET /packing"}));
    }

    void privacySheetListsOtherMembersOnly()
    {
        Json graph = Json::object();
        graph["members"] = Json::array({Json{{"user_id", 1}, {"display_name", "Ana"}},
                                        Json{{"user_id", 2}, {"display_name", "Bo"}},
                                        Json{{"user_id", 3}, {"email", "cy@example.test"}}});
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
        boxes.at(1)->click();
        boxes.at(0)->click();
        sheet->findChild<QPushButton *>(QStringLiteral("makePrivateButton"))->click();
        QTRY_COMPARE(m_h->calls().size(), 2);
        QCOMPARE(m_h->bodies().first(), QStringLiteral("{\"is_private\":true,\"viewer_user_ids\":[3,2]}"));
    }
};

QTEST_MAIN(TestPacking)
#include "tst_packing.moc"
