// The packing item editor on its own: what an edit of an existing item sends, a failed delete,
// and the photo picked through the image chooser.

#include "app/screens/packing/packingitemsheet.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakeimagechooser.h"
#include "platform/ui/textfield.h"
#include "tests/packing/packingtest.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

// Drives the editor through its real widgets and checks the requests that the harness records. A
// test opens the sheet with open(), fills fields or clicks buttons found by object name, waits
// with a QTRY macro for the result, and then compares calls and bodies. The image chooser reaches
// the sheet by way of the service registry and the platform context, which are wired once in
// initTestCase() and attached to each new harness session in init(). The reload callback counts
// its runs, and that count tells a test when a save or a dismissal has finished.
class TestPackingItemSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<PackingHarness> m_h;
    // The context points at this registry and the registry at the chooser, so all three are
    // members that outlive each test's harness.
    engine::ServiceRegistry m_services;
    platform::FakeImageChooser m_chooser;
    engine::AppContext m_platform;
    int m_reloads = 0;

    // The id 21 reappears in the request paths that the tests expect, such as PUT
    // /packing/items/21.
    static PackingItem existingItem()
    {
        return PackingItem(Json{{"id", 21},       {"name", "Tent"},      {"group_name", "Gear"}, {"detail", "Red"},
                                {"owner", "Ana"}, {"quantity", 2},      {"is_private", false}});
    }

    // Opens the editor over the navigator's home page and gives the sheet once it shows.
    ui::Modal *open(std::optional<PackingItem> existing)
    {
        // A list id goes along only when there is no item to edit: list 5 then shows up in POST
        // /packing/lists/5/items.
        const std::optional<qint64> listId = existing ? std::nullopt : std::optional<qint64>(5);
        showPackingItemSheet(m_h->nav->findChild<QWidget *>(QStringLiteral("home")), m_h->context(), listId,
                             [this]() -> QCoro::Task<> {
                                 ++m_reloads;
                                 co_return;
                             },
                             std::move(existing));
        ui::Modal *sheet = nullptr;
        // QTRY_VERIFY leaves its function with a bare return on failure, which a function
        // returning a pointer can't do, so it runs inside a void lambda. After a timeout the
        // result is still null, hence the QVERIFY(sheet) in every caller.
        [&] { QTRY_VERIFY((sheet = findShown<ui::Modal>(QStringLiteral("packingItemSheet")))); }();
        return sheet;
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyTheme(*qApp, buildTheme());
        m_services.publish(QStringLiteral("ImagePickerPlugin"), &m_chooser);
        m_platform.services = &m_services;
    }
    void init()
    {
        m_h = std::make_unique<PackingHarness>(Json::object());
        (*m_h->session)->setPlatform(&m_platform);
        m_reloads = 0;
    }
    void cleanup()
    {
        (*m_h->session)->setPlatform(nullptr);
        // The session lets go of the platform context before the harness is destroyed.
        m_h.reset();
    }

    // Clearing a box of an existing item must clear what the server holds, so the box is sent
    // empty; a new item leaves blank ones out.
    void editSendsClearedDetailAndOwner_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("sent");
        QTest::newRow("detail-cleared") << true << u""_qs << u"Ana"_qs << uR"({"detail":"","owner":"Ana"})"_qs;
        // Three spaces count as cleared: the owner is sent as an empty string.
        QTest::newRow("owner-blanks") << true << u"Red"_qs << u"   "_qs << uR"({"detail":"Red","owner":""})"_qs;
        QTest::newRow("both-cleared") << true << u""_qs << u""_qs << uR"({"detail":"","owner":""})"_qs;
        QTest::newRow("both-changed") << true << u" Blue "_qs << u"Bo"_qs << uR"({"detail":"Blue","owner":"Bo"})"_qs;
        QTest::newRow("new-blank-left-out") << false << u""_qs << u" "_qs << uR"({})"_qs;
    }

    void editSendsClearedDetailAndOwner()
    {
        QFETCH(bool, existing);
        QFETCH(QString, detail);
        QFETCH(QString, owner);
        QFETCH(QString, sent);
        ui::Modal *sheet = open(existing ? std::optional<PackingItem>(existingItem()) : std::nullopt);
        QVERIFY(sheet);
        sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->setText(QStringLiteral("Tent"));
        sheet->findChild<ui::TextField *>(QStringLiteral("detailField"))->setText(detail);
        sheet->findChild<ui::TextField *>(QStringLiteral("ownerField"))->setText(owner);
        sheet->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(m_reloads, 1);
        QCOMPARE(m_h->calls(), qsl({existing ? "PUT /packing/items/21" : "POST /packing/lists/5/items"}));
        const Json body = Json::parse(m_h->bodies().first().toStdString());
        // Copying just these two keys keeps the rest of the body out of the comparison. A key that
        // is absent stays absent, so {} and {"detail":"","owner":""} remain different results.
        Json picked = Json::object();
        for (const char *key : {"detail", "owner"}) {
            if (body.contains(key))
                picked[key] = body[key];
        }
        QCOMPARE(QString::fromStdString(picked.dump()), sent);
    }

    void failedDeleteIsShownAndKeepsTheSheet()
    {
        // The error text in this 500 reply is what the snack bar must show.
        m_h->routes[QStringLiteral("DELETE /packing/items/21")] = {500, Json{{"error", "Item is locked"}}};
        ui::Modal *sheet = open(existingItem());
        QVERIFY(sheet);
        sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->setText(QStringLiteral("Tent (big)"));
        sheet->findChild<QPushButton *>(QStringLiteral("deleteItemButton"))->click();
        QTRY_COMPARE(m_h->snackBars, qsl({"Item is locked"}));
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->text(), QStringLiteral("Tent (big)"));
        // The failed delete must not reload by itself; the single reload comes from dismissing the
        // sheet below.
        QCOMPARE(m_reloads, 0);
        sheet->dismiss();
        QTRY_COMPARE(m_reloads, 1);
    }

    void photoComesFromTheImageChooser()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("tent.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("jpeg bytes");
        // Closing flushes the bytes to disk before the file is used as the picked photo.
        file.close();
        m_chooser.queueImages({{QStringLiteral("tent.jpg"), file.fileName()}});

        ui::Modal *sheet = open(existingItem());
        QVERIFY(sheet);
        auto *photo = sheet->findChild<QPushButton *>(QStringLiteral("photoButton"));
        photo->click();
        QTRY_COMPARE(photo->text(), QStringLiteral("Photo: tent.jpg"));
        // One request reached the chooser, and it asked for a single image.
        QCOMPARE(m_chooser.multipleFlags(), QList<bool>({false}));
        sheet->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(m_reloads, 1);
        // The item is saved first and the photo follows in its own request, so the upload is the
        // second body, index 1.
        QCOMPARE(m_h->calls(), qsl({"PUT /packing/items/21", "POST /packing/items/21/photo"}));
        const Json upload = Json::parse(m_h->bodies().at(1).toStdString());
        QCOMPARE(upload["photo_name"], Json("tent.jpg"));
        QCOMPARE(upload["photo_base64"], Json(QByteArray("jpeg bytes").toBase64().toStdString()));
    }
};

QTEST_MAIN(TestPackingItemSheet)
#include "tst_packingitemsheet.moc"
