// The shopping list: grouping and card texts over a fixture graph, the item and pick-up sheets
// and the bodies they send, the menu actions, un-pick, receipts and failures.

#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/shared/uploadbox.h"
#include "app/screens/shopping/shoppingscreen.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakefilechooser.h"
#include "platform/ui/card.h"
#include "platform/ui/chip.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/rowreuse.h"
#include "tests/support/screenshot.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Parses the file anew on each call, so a test may change its own graph without touching
// another's. A missing file ends the whole run through qFatal, since the QtTest check macros
// return without a value and so cannot be used in a function that returns one.
Json fixture()
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/shopping/list.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing shopping fixture");
    return Json::parse(file.readAll().toStdString());
}

// Gives a copy of the item with this id, or a null Json when none matches. An item without an id
// counts as id 0.
Json itemOf(const Json &graph, qint64 id)
{
    for (const Json &item : graph.at("shopping")) {
        if (item.value("id", 0) == id)
            return item;
    }
    return Json();
}

// Finds a sheet by object name wherever it hangs in the widget tree. Only a visible one counts, so
// a sheet that has been dismissed but not yet deleted is passed over.
ui::Modal *shownModal(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *modal : top->findChildren<ui::Modal *>(name)) {
            if (modal->isVisible())
                return modal;
        }
        // findChildren leaves out the widget it is called on, so a modal that is itself a window
        // needs this check of its own.
        if (auto *modal = qobject_cast<ui::Modal *>(top); modal && modal->objectName() == name && modal->isVisible())
            return modal;
    }
    return nullptr;
}

} // namespace

// Each test hands a graph to the source, opens the screen on it, and acts through a sheet, a
// button or a direct call to the screen. What comes out is read in three places: the requests
// recorded by the transport, the number of reloads asked of the source, and the snack bar texts.
// init() builds all of this afresh for each test row, so no request or message carries over.
class ShoppingScreenTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingTransport> m_transport;
    std::unique_ptr<TestSession> m_session;
    // Shared with the screen through its TripContext, so calling replace() here changes what an
    // open screen shows.
    std::shared_ptr<TripGraphSource> m_source;
    std::unique_ptr<ui::Navigator> m_nav;
    // Turns null by itself when the screen is deleted, as happens when the navigator goes before
    // this object does.
    QPointer<ShoppingScreen> m_screen;
    // Counts runs of the source's loader, which is how the tests see that a saved change asked for
    // fresh data.
    int m_reloads = 0;
    QStringList m_snackBars;

    // Opens the screen for trip 7, the number seen in the request paths. The graph goes into the
    // source before the screen is made, so the first build already has its items. The fixed day
    // makes the date default of the pick-up sheet predictable.
    void open(const Json &graph)
    {
        m_source->replace(graph);
        m_screen = new ShoppingScreen(TripContext(**m_session, 7, m_source));
        m_screen->setToday([] { return QDate(2027, 5, 30); });
        m_nav->open(m_screen, QStringLiteral("shopping"));
    }

    // The cards shown now: cards of an earlier build wait for deletion until the loop runs.
    QList<ui::Card *> cards() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<ui::Card *> out;
        for (auto *card : m_screen->findChildren<ui::Card *>()) {
            // The two object names tell items still to get from those picked up. Other cards, such
            // as the one for an empty list, are left out.
            if (card->objectName() == u"itemCard" || card->objectName() == u"pickedItemCard")
                out.append(card);
        }
        // findChildren follows the object tree, not the screen, so the cards are sorted from top
        // to bottom. y() is relative to the parent, so this order holds only for cards with the
        // same parent.
        std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return out;
    }
    static QString textOf(QWidget *card, const char *name)
    {
        auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    ui::Card *cardTitled(const QString &title) const
    {
        for (auto *card : cards()) {
            if (textOf(card, "itemTitle") == title)
                return card;
        }
        return nullptr;
    }
    // Lists requests in sending order as method and path, such as "POST /trips/7/shopping".
    // Comparing the whole list also proves that nothing else was sent.
    QStringList calls() const
    {
        QStringList out;
        for (const HttpRequest &request : m_transport->requests())
            out.append(QString::fromLatin1(request.method) + QLatin1Char(' ')
                       + request.url.path().remove(QStringLiteral("/travel/api/v1")));
        return out;
    }
    // Needs a recorded request with a JSON body, because parsing an empty body throws.
    Json lastBody() const { return Json::parse(m_transport->lastRequest().body.toStdString()); }

    // Fills the open sheet's boxes (by object name) and presses its save button.
    static void fillAndSave(const QString &sheet, const QList<std::pair<const char *, QString>> &values, const char *save)
    {
        ui::Modal *modal = shownModal(sheet);
        // A failed check returns from this helper only. The calling test runs on, although QtTest
        // has already marked it as failed.
        QVERIFY2(modal, qPrintable(sheet));
        // Boxes not named in the list keep what the sheet filled in, and those values are then
        // saved too. The tests use this to check the defaults in the sent body.
        for (const auto &[name, text] : values)
            modal->findChild<ui::TextField *>(QString::fromLatin1(name))->setText(text);
        QTest::mouseClick(modal->findChild<QPushButton *>(QString::fromLatin1(save)), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_transport = std::make_shared<RecordingTransport>();
        m_session = std::make_unique<TestSession>(m_transport);
        // The sign-in reply must be queued before signIn() asks for it. Its user name, Ana Souza,
        // comes back later as the default in the pick-up sheet.
        m_transport->enqueue(200, bodyOf(signInReply(1, QStringLiteral("Ana Souza"))));
        QVERIFY(runTask((*m_session)->signIn(QStringLiteral("ana@example.test"), QStringLiteral("pw"))).value);
        // Drops the sign-in request from the record, so that calls() holds only what the test
        // itself causes.
        m_transport->clear();
        // From here on a request succeeds unless a test sets a handler of its own.
        m_transport->setHandler([](const HttpRequest &) { return jsonResponse(200, Json{{"id", 99}}); });
        m_reloads = 0;
        m_snackBars.clear();
        m_source = std::make_shared<TripGraphSource>();
        // The loader only counts and leaves the graph as it is. A test that wants to see changed
        // cards after a save must call replace() itself.
        m_source->setLoader([this]() -> QCoro::Task<> {
            ++m_reloads;
            co_return;
        });
        m_nav = std::make_unique<ui::Navigator>();
        // The fixed window size bounds how many cards fit in view, which the limits in the long
        // list test rely on.
        m_nav->resize(480, 900);
        m_nav->setHome(new QWidget);
        QObject::connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown,
                         [this](const QString &text) { m_snackBars.append(text); });
        m_nav->show();
    }

    void cleanup()
    {
        // The navigator goes first, because the screen opened in it was built on the session.
        m_nav.reset();
        m_session.reset();
    }

    // The filter in "which" picks fixture items, and "titles" gives the expected cards from top to
    // bottom, with those to get before those picked up.
    void grouping_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("emptyCard");
        QTest::addColumn<bool>("pickedHeading");
        // Picked up only with the boolean true: the item with picked_up 1 stays to get.
        QTest::newRow("mixed") << QStringLiteral("all")
                               << QStringList{QStringLiteral("Sunscreen \u00D72"), QStringLiteral("Item"),
                                              QStringLiteral("Rail pass"), QStringLiteral("Snacks")}
                               << false << true;
        // With no items at all the hint card takes the place of the list, and the heading for
        // picked-up items is missing too.
        QTest::newRow("empty") << QStringLiteral("none") << QStringList() << true << false;
        QTest::newRow("only picked") << QStringLiteral("picked")
                                     << QStringList{QStringLiteral("Rail pass"), QStringLiteral("Snacks")} << false << true;
    }
    void grouping()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, titles);
        QFETCH(bool, emptyCard);
        QFETCH(bool, pickedHeading);
        Json graph = fixture();
        Json kept = Json::array();
        for (const Json &item : graph.at("shopping")) {
            // Comparing with Json(true) also compares the type: the number 1 is not equal to it,
            // and neither is the null that stands in for a missing key. This is the same rule the
            // screen is expected to follow.
            if (which == u"all" || (which == u"picked" && item.value("picked_up", Json()) == Json(true)))
                kept.push_back(item);
        }
        graph["shopping"] = kept;
        open(graph);

        QStringList shown;
        for (auto *card : cards())
            shown.append(textOf(card, "itemTitle"));
        QCOMPARE(shown, titles);
        // The introduction is checked in each row, so it has to be there above an empty list as
        // well.
        QVERIFY(m_screen->findChild<QLabel *>(QStringLiteral("introText"))->text().startsWith(u"Things to get ready"));
        QCOMPARE(m_screen->findChild<ui::Card *>(QStringLiteral("emptyCard")) != nullptr, emptyCard);
        auto *heading = m_screen->findChild<QLabel *>(QStringLiteral("pickedUpHeading"));
        QCOMPARE(heading != nullptr, pickedHeading);
        // The last card is a picked-up one whenever the heading exists, so the heading has to lie
        // above it.
        if (heading && !titles.isEmpty())
            QVERIFY(heading->y() < cards().constLast()->y());
        screenshot(m_nav.get(), QStringLiteral("shopping-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Items 0 to 999 are still to get and 1000 to 1199 are picked up, so the heading belongs after
    // a thousand cards. That is far outside the first view and shows whether rows are built only
    // when needed.
    void longListsMakeOnlyTheCardsInView()
    {
        Json graph = fixture();
        graph["shopping"] = Json::array();
        for (int i = 0; i < 1200; ++i) {
            Json item{{"id", 1000 + i}, {"name", "Thing " + std::to_string(i)}};
            if (i >= 1000)
                item["picked_up"] = true;
            graph["shopping"].push_back(item);
        }
        open(graph);
        auto *list = m_screen->findChild<ui::LongList *>(QStringLiteral("shoppingList"));
        QVERIFY(list);
        QVERIFY(!cards().isEmpty());
        // The limit leaves room for cards built a little ahead of the view, yet is far below the
        // 1200 items.
        QVERIFY(cards().size() < 60);
        QCOMPARE(textOf(cards().constFirst(), "itemTitle"), QStringLiteral("Thing 0"));
        // The heading is a row like the cards, so it must not exist while the list stands at its
        // top.
        QVERIFY(!m_screen->findChild<QLabel *>(QStringLiteral("pickedUpHeading")));

        // A page at a time to the end: never more than a few pages of cards, the heading
        // above the first picked-up card once it is near.
        QScrollBar *bar = list->verticalScrollBar();
        bool sawHeading = false;
        // The maximum is read again in each round, so the loop still reaches the end if the range
        // changes while rows are built.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QVERIFY(cards().size() < 60);
            if (auto *heading = m_screen->findChild<QLabel *>(QStringLiteral("pickedUpHeading"))) {
                sawHeading = true;
                // Positions are mapped to the list, because y() of a card and of the heading could
                // refer to different parents.
                for (ui::Card *card : cards()) {
                    if (card->objectName() == u"pickedItemCard")
                        QVERIFY(card->mapTo(list, QPoint()).y() > heading->mapTo(list, QPoint()).y());
                    else
                        QVERIFY(card->mapTo(list, QPoint()).y() < heading->mapTo(list, QPoint()).y());
                }
            }
        }
        // Without this the checks inside the loop could pass simply because the heading was never
        // met.
        QVERIFY(sawHeading);
        screenshot(m_nav.get(), QStringLiteral("shopping-long-end"));
        QCOMPARE(textOf(cards().constLast(), "itemTitle"), QStringLiteral("Thing 1199"));
        QCOMPARE(cards().constLast()->objectName(), QStringLiteral("pickedItemCard"));
        // At the end of the list the first card must be gone, not just out of sight.
        QVERIFY(!cardTitled(QStringLiteral("Thing 0")));
        // The last card stays clear of the floating button.
        QVERIFY(cards().constLast()->mapTo(list->viewport(), QPoint(0, cards().constLast()->height())).y()
                < list->viewport()->height() - 80);
    }

    void mutedTextsAreDrawnMuted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("intro") << QStringLiteral("introText");
        QTest::newRow("detail line") << QStringLiteral("detailLine");
        QTest::newRow("receipt note") << QStringLiteral("receiptNote");
    }

    // The grey lines are drawn grey: the darkest pixel of the text (the cores of its strokes) is the
    // muted tone, not the ink of the titles.
    void mutedTextsAreDrawnMuted()
    {
        QFETCH(QString, name);
        open(fixture());
        // Delivers pending layout requests, so the label has its final size before it is grabbed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *label = m_nav->currentPage()->findChild<QLabel *>(name);
        QVERIFY(label);
        const QImage picture = label->grab().toImage();
        // Starting from white makes a blank picture fail: white then stays the darkest colour and
        // lies far from the muted tone.
        QColor darkest = Qt::white;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (const QColor pixel = picture.pixelColor(x, y); pixel.lightness() < darkest.lightness())
                    darkest = pixel;
            }
        }
        const QColor muted = QColor::fromRgba(theme::muted);
        // Takes the largest difference over the three channels. With a muted tone of (100, 110,
        // 120) and a darkest pixel of (104, 100, 130) the differences are 4, 10 and 10, so off is
        // 10 and passes. The margin of 16 allows for the smoothing of letter edges.
        const int off = std::max({std::abs(darkest.red() - muted.red()), std::abs(darkest.green() - muted.green()),
                                  std::abs(darkest.blue() - muted.blue())});
        QVERIFY2(off <= 16, qPrintable(darkest.name() + u" is not "_qs + muted.name()));
    }

    void cardTexts()
    {
        open(fixture());
        ui::Card *sunscreen = cardTitled(QStringLiteral("Sunscreen \u00D72"));
        QVERIFY(sunscreen);
        QCOMPARE(textOf(sunscreen, "detailLine"), QStringLiteral("Toiletries  \u2022  SPF 50  \u2022  Added by Bruno Lima"));
        QCOMPARE(textOf(sunscreen, "pickupBox"), QStringLiteral("<none>"));
        QVERIFY(sunscreen->findChild<QPushButton *>(QStringLiteral("pickUpButton")));
        QVERIFY(!sunscreen->findChild<QPushButton *>(QStringLiteral("unpickButton")));

        ui::Card *rail = cardTitled(QStringLiteral("Rail pass"));
        QVERIFY(rail);
        QVERIFY(rail->findChild<QLabel *>(QStringLiteral("itemTitle"))->font().strikeOut());
        // An item without details gets no detail line at all, not an empty one that would still
        // take up space.
        QCOMPARE(textOf(rail, "detailLine"), QStringLiteral("<none>"));
        // The minus sign stands after the dollar sign, so -500 cents read "$-5.00". The second
        // line belongs to a pick-up that is linked to an expense.
        QCOMPARE(textOf(rail, "pickupBox"),
                 QStringLiteral("Picked up by Bruno  \u2022  $-5.00  \u2022  2027-06-01\nIn the Budget as one linked expense."));
        QCOMPARE(rail->findChild<ui::Chip *>(QStringLiteral("onlyMeChip"))->text(), QStringLiteral("Only me"));
        QVERIFY(rail->findChild<QPushButton *>(QStringLiteral("editPickupButton")));

        ui::Card *snacks = cardTitled(QStringLiteral("Snacks"));
        // Here "someone" fills the place of the name, the date is left out together with its
        // bullet, and there is no line about the Budget.
        QCOMPARE(textOf(snacks, "pickupBox"), QStringLiteral("Picked up by someone  \u2022  $12.50"));
        QVERIFY(!snacks->findChild<ui::Chip *>(QStringLiteral("onlyMeChip")));
        auto *box = snacks->findChild<UploadBox *>();
        QCOMPARE(box->documents().size(), 1);
        QCOMPARE(box->documents().constFirst().name, QStringLiteral("receipt.pdf"));
    }

    // An empty "request" marks input that must close the sheet without sending anything. The
    // category is the same in all rows, since the test itself types it with blanks around it.
    void itemSheet_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("body");
        // Blanks around the name, the quantity and the category are cut off before sending.
        QTest::newRow("new") << false << QStringLiteral("  Maps ") << QStringLiteral(" 3 ") << QStringLiteral("POST /trips/7/shopping")
                             << QStringLiteral(R"({"name":"Maps","quantity":3,"category":"Food","note":""})");
        // A quantity that is not a number falls back to 1 and does not stop the save.
        QTest::newRow("words") << false << QStringLiteral("Maps") << QStringLiteral("two") << QStringLiteral("POST /trips/7/shopping")
                               << QStringLiteral(R"({"name":"Maps","quantity":1,"category":"Food","note":""})");
        QTest::newRow("fraction") << false << QStringLiteral("Maps") << QStringLiteral("1.5") << QStringLiteral("POST /trips/7/shopping")
                                  << QStringLiteral(R"({"name":"Maps","quantity":1,"category":"Food","note":""})");
        // A negative quantity is sent as typed; there is no lower bound at this point.
        QTest::newRow("negative") << false << QStringLiteral("Maps") << QStringLiteral("-2") << QStringLiteral("POST /trips/7/shopping")
                                  << QStringLiteral(R"({"name":"Maps","quantity":-2,"category":"Food","note":""})");
        // Editing sends a PUT to the item's own path. The note is not typed by the test, so "SPF
        // 50" shows that the sheet was filled from the item and sends back untouched fields.
        QTest::newRow("edit") << true << QStringLiteral("Sunblock") << QStringLiteral("2") << QStringLiteral("PUT /trips/7/shopping/11")
                              << QStringLiteral(R"({"name":"Sunblock","quantity":2,"category":"Food","note":"SPF 50"})");
        QTest::newRow("blank name") << false << QStringLiteral("   ") << QStringLiteral("2") << QString() << QString();
    }
    void itemSheet()
    {
        QFETCH(bool, existing);
        QFETCH(QString, name);
        QFETCH(QString, quantity);
        QFETCH(QString, request);
        QFETCH(QString, body);
        const Json graph = fixture();
        open(graph);
        // A QCoro task starts running at once, up to its first wait, so the sheet is already open
        // when the call returns. The task has to be kept and run to its end after the click.
        // Passing no item asks for a new one.
        auto task = m_screen->showItemSheet(existing ? std::optional<Json>(itemOf(graph, 11)) : std::nullopt);
        ui::Modal *modal = shownModal(QStringLiteral("shoppingItemSheet"));
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(),
                 existing ? QStringLiteral("Edit item") : QStringLiteral("Add item"));
        QCOMPARE(modal->findChild<ui::TextField *>(QStringLiteral("quantityField"))->text(),
                 existing ? QStringLiteral("2") : QStringLiteral("1"));
        fillAndSave(QStringLiteral("shoppingItemSheet"),
                    {{"nameField", name}, {"quantityField", quantity}, {"categoryField", QStringLiteral(" Food ")}},
                    "saveButton");
        QVERIFY(runTask(std::move(task)).value);
        // A blank name ends quietly: no request, no reload and no message.
        if (request.isEmpty()) {
            QVERIFY(calls().isEmpty());
            QCOMPARE(m_reloads, 0);
            QVERIFY(m_snackBars.isEmpty());
            return;
        }
        QCOMPARE(calls(), QStringList{request});
        // The body is compared as text, so the order of the keys counts as well as their values.
        QCOMPARE(QString::fromStdString(lastBody().dump()), body);
        QCOMPARE(m_reloads, 1);
    }

    void itemSheetDismissedSavesNothing()
    {
        open(fixture());
        auto task = m_screen->showItemSheet(std::nullopt);
        ui::Modal *modal = shownModal(QStringLiteral("shoppingItemSheet"));
        modal->findChild<ui::TextField *>(QStringLiteral("nameField"))->setText(QStringLiteral("Maps"));
        // Dismissing ends the wait inside the task, so runTask() can finish although nothing was
        // saved.
        modal->dismiss();
        QVERIFY(runTask(std::move(task)).value);
        QVERIFY(calls().isEmpty());
    }

    // "defaults" joins the name, cost and date the sheet opens with by "|". An empty "body" marks
    // a cost that must be refused.
    void pickupSheet_data()
    {
        QTest::addColumn<qint64>("item");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("defaults");
        QTest::addColumn<QString>("body");
        // Defaults: the signed-in user's name and the injected day; the item's own values.
        QTest::newRow("rounded") << qint64(11) << QStringLiteral("12.345") << QStringLiteral("Ana Souza||2027-05-30")
                                 << QStringLiteral(R"({"picked_up_by_name":"Ana Souza","amount_cents":1235,"date":"2027-05-30"})");
        // Halves round away from zero: -0.005 is -0.5 cents and becomes -1, just as 12.345 is
        // 1234.5 cents and becomes 1235.
        QTest::newRow("half away") << qint64(11) << QStringLiteral("-0.005") << QStringLiteral("Ana Souza||2027-05-30")
                                   << QStringLiteral(R"({"picked_up_by_name":"Ana Souza","amount_cents":-1,"date":"2027-05-30"})");
        // An empty cost leaves amount_cents out of the body, which keeps "no amount given" apart
        // from an amount of zero.
        QTest::newRow("empty cost") << qint64(11) << QString() << QStringLiteral("Ana Souza||2027-05-30")
                                    << QStringLiteral(R"({"picked_up_by_name":"Ana Souza","date":"2027-05-30"})");
        // A text that cannot be read as a number is treated like an empty cost, without a message.
        QTest::newRow("dollar sign") << qint64(11) << QStringLiteral("$3") << QStringLiteral("Ana Souza||2027-05-30")
                                     << QStringLiteral(R"({"picked_up_by_name":"Ana Souza","date":"2027-05-30"})");
        QTest::newRow("edit pick-up") << qint64(12) << QStringLiteral("-5.00") << QStringLiteral("Bruno|-5.00|2027-06-01")
                                      << QStringLiteral(R"({"picked_up_by_name":"Bruno","amount_cents":-500,"date":"2027-06-01"})");
        // 1e400 is larger than a double can hold. Unlike unreadable text, a value that is not
        // finite is refused with a message and nothing is sent.
        QTest::newRow("not finite") << qint64(11) << QStringLiteral("1e400") << QStringLiteral("Ana Souza||2027-05-30") << QString();
        QTest::newRow("NaN") << qint64(11) << QStringLiteral("NaN") << QStringLiteral("Ana Souza||2027-05-30") << QString();
    }
    void pickupSheet()
    {
        QFETCH(qint64, item);
        QFETCH(QString, cost);
        QFETCH(QString, defaults);
        QFETCH(QString, body);
        const Json graph = fixture();
        open(graph);
        auto task = m_screen->showPickupSheet(itemOf(graph, item));
        ui::Modal *modal = shownModal(QStringLiteral("pickupSheet"));
        QVERIFY(modal);
        const auto field = [modal](const char *name) { return modal->findChild<ui::TextField *>(QString::fromLatin1(name))->text(); };
        QCOMPARE(field("whoField") + u'|' + field("costField") + u'|' + field("dateField"), defaults);
        QCOMPARE(modal->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(),
                 item == 11 ? QStringLiteral("Picked up: Sunscreen") : QStringLiteral("Picked up: Rail pass"));
        // Only the cost is typed, so the name and date in the expected body are the defaults
        // checked above.
        fillAndSave(QStringLiteral("pickupSheet"), {{"costField", cost}}, "savePickupButton");
        QVERIFY(runTask(std::move(task)).value);
        if (body.isEmpty()) {
            QVERIFY(calls().isEmpty());
            QCOMPARE(m_snackBars, QStringList{QStringLiteral("The cost is not a usable amount.")});
            return;
        }
        // A first pick-up and a changed one go to the same path with the same method.
        QCOMPARE(calls(), QStringList{QStringLiteral("POST /trips/7/shopping/%1/pickup").arg(item)});
        QCOMPARE(QString::fromStdString(lastBody().dump()), body);
        QCOMPARE(m_reloads, 1);
    }

    void cardButtonsOpenTheirActions()
    {
        open(fixture());
        QTest::mouseClick(cardTitled(QStringLiteral("Sunscreen \u00D72"))->findChild<QPushButton *>(QStringLiteral("pickUpButton")),
                          Qt::LeftButton);
        QVERIFY(shownModal(QStringLiteral("pickupSheet")));
        // Each sheet is dismissed before the next step. The comparison of calls() at the end also
        // shows that neither of them sent anything.
        shownModal(QStringLiteral("pickupSheet"))->dismiss();

        QTest::mouseClick(qobject_cast<QPushButton *>(m_screen->floatingButton()), Qt::LeftButton);
        QVERIFY(shownModal(QStringLiteral("shoppingItemSheet")));
        shownModal(QStringLiteral("shoppingItemSheet"))->dismiss();

        // Un-picking opens no sheet: the request goes out directly, with an empty object as its
        // body.
        auto task = m_screen->unpick(itemOf(fixture(), 12));
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(calls(), QStringList{QStringLiteral("POST /trips/7/shopping/12/unpick")});
        QCOMPARE(QString::fromStdString(lastBody().dump()), QStringLiteral("{}"));
        QCOMPARE(m_reloads, 1);
    }

    void sharingToggles()
    {
        Json graph = fixture();
        open(graph);
        ui::Card *card = cardTitled(QStringLiteral("Sunscreen \u00D72"));
        auto *share = card->findChild<QAction *>(QStringLiteral("shareAction"));
        // The entry names what a click would do, not the present state, so a shared item offers
        // "Don't share (only me)".
        QCOMPARE(share->text(), QStringLiteral("Don't share (only me)"));
        QVERIFY(runTask(m_screen->toggleSharing(itemOf(graph, 11))).value);
        QCOMPARE(calls(), QStringList{QStringLiteral("PUT /trips/7/shopping/11")});
        QCOMPARE(QString::fromStdString(lastBody().dump()), QStringLiteral(R"({"share_override":"dont_share"})"));

        // The reloaded graph marks it private: the chip shows and the entry turns back.
        graph["shopping"][0]["share_override"] = "dont_share";
        // Replacing the graph is enough to rebuild the open screen. The card and its action must
        // be looked up again afterwards, because the old pointers belong to the earlier build.
        m_source->replace(graph);
        card = cardTitled(QStringLiteral("Sunscreen \u00D72"));
        QVERIFY(card->findChild<ui::Chip *>(QStringLiteral("onlyMeChip")));
        share = card->findChild<QAction *>(QStringLiteral("shareAction"));
        QCOMPARE(share->text(), QStringLiteral("Share with the group"));
        m_transport->clear();
        QVERIFY(runTask(m_screen->toggleSharing(itemOf(graph, 11))).value);
        QCOMPARE(QString::fromStdString(lastBody().dump()), QStringLiteral(R"({"share_override":"share"})"));

        QStringList entries;
        for (QAction *action : card->findChild<QMenu *>(QStringLiteral("itemMenu"))->actions())
            entries.append(action->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("Edit item"), QStringLiteral("Share with the group"), QStringLiteral("Delete item")}));
    }

    // A long list uses card widgets again for other rows, so something left from the former item
    // could stay visible or active. The items therefore differ in which parts their cards need,
    // and the last half checks that a reused card's menu follows its new item.
    void cardsShownAgainShowTheirItemAsNewCardsDo()
    {
        Json graph = fixture();
        graph["shopping"] = Json::array();
        for (int i = 0; i < 160; ++i) {
            // The different divisors mix the shapes. Item 42 is picked up, costs 100 * 42 + 5 =
            // 4205 cents, has no expense (42 % 4 is 2), is in "Category 0", was added by user 2
            // and carries receipt 9042. Picked-up items all have quantity 1, since both depend on
            // i % 3.
            Json item{{"id", 100 + i}, {"name", "Item " + std::to_string(i)}, {"quantity", 1 + i % 3}};
            // Shapes mix: picked up or not, kept to oneself, with details, with receipts.
            if (i % 3 == 0) {
                item["picked_up"] = true;
                item["picked_up_by_name"] = "Picker " + std::to_string(i);
                if (i % 2 == 0)
                    item["amount_cents"] = 100 * i + 5;
                if (i % 4 == 0)
                    item["expense_id"] = 500 + i;
            }
            if (i % 4 == 1)
                item["share_override"] = "dont_share";
            if (i % 5 != 0)
                item["category"] = "Category " + std::to_string(i % 7);
            if (i % 6 == 0)
                item["created_by_user_id"] = 2;
            if (i % 7 == 0)
                item["documents"] = Json::array({Json{{"id", 9000 + i}, {"name", "receipt" + std::to_string(i) + ".pdf"},
                                                      {"size_bytes", 1000 + i}}});
            graph["shopping"].push_back(item);
        }
        open(graph);
        auto *list = m_screen->findChild<ui::LongList *>(QStringLiteral("shoppingList"));
        // Row widgets may appear only once the event loop has run, so this waits for the first
        // one.
        QTRY_VERIFY(list->rowWidget(0));
        // The result is a description of the first problem, and an empty text means success.
        const QString failure = rowreuse::reuseFailure(list, 50, 2);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The menu of a card shown again acts on the item it shows now.
        open(graph);
        // open() has made a new screen, so the list has to be fetched again from it.
        list = m_screen->findChild<ui::LongList *>(QStringLiteral("shoppingList"));
        QTRY_VERIFY(list->rowWidget(0));
        const int row = rowreuse::reboundRowInView(list, rowreuse::page(list, false));
        QVERIFY(row >= 0);
        const QString name = textOf(list->rowWidget(row), "itemTitle");
        Json item;
        for (const Json &candidate : graph["shopping"]) {
            if (name.startsWith(QString::fromStdString(candidate["name"].get<std::string>()) + u' ') ||
                name == QString::fromStdString(candidate["name"].get<std::string>()))
                item = candidate;
        }
        QVERIFY(item.is_object());
        m_transport->clear();
        // Triggering the card's own action, rather than calling the screen, tests the connection
        // itself: if it still held the former item, the id in the path would be wrong.
        list->rowWidget(row)->findChild<QAction *>(QStringLiteral("shareAction"))->trigger();
        // The action gives no task to run to its end, so the test waits until a request is
        // recorded.
        QTRY_VERIFY(!calls().isEmpty());
        QCOMPARE(calls().constFirst(), u"PUT /trips/7/shopping/%1"_qs.arg(item["id"].get<int>()));
        // An item that already has the setting is turned back to "share". Looking only for the key
        // is enough, as this test sets no value but "dont_share".
        QCOMPARE(lastBody()["share_override"], item.contains("share_override") ? "share" : "dont_share");
    }

    void failureKeepsTheListAndSkipsTheReload()
    {
        open(fixture());
        // Replaces the handler from init(), so the deletion is refused with an error text from the
        // server.
        m_transport->setHandler([](const HttpRequest &) { return jsonResponse(403, Json{{"error", "Not allowed here"}}); });
        // The task still finishes normally on a refusal; the failure shows in the snack bar and in
        // the missing reload.
        QVERIFY(runTask(m_screen->deleteItem(itemOf(fixture(), 11))).value);
        QCOMPARE(calls(), QStringList{QStringLiteral("DELETE /trips/7/shopping/11")});
        QCOMPARE(m_reloads, 0);
        QCOMPARE(m_snackBars.size(), 1);
        QVERIFY(m_snackBars.constFirst().contains(u"Not allowed here"));
        QCOMPARE(cards().size(), 4);
    }

    void deleteAndReceiptRemoval()
    {
        open(fixture());
        QVERIFY(runTask(m_screen->deleteItem(itemOf(fixture(), 13))).value);
        QCOMPARE(calls(), QStringList{QStringLiteral("DELETE /trips/7/shopping/13")});
        QCOMPARE(m_reloads, 1);

        m_transport->clear();
        auto *box = cardTitled(QStringLiteral("Snacks"))->findChild<UploadBox *>();
        QTest::mouseClick(box->findChild<QToolButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
        // The deletion above caused the first reload, so the count must reach 2. Waiting for it
        // also lets the request started by the click finish.
        QTRY_COMPARE(m_reloads, 2);
        QCOMPARE(calls(), QStringList{QStringLiteral("DELETE /trips/7/shopping/14/documents/901")});
    }

    void receiptUpload()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("till.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF receipt");
        // Closing writes the buffered bytes to disk, so the upload reads the full content.
        file.close();
        // Owns the chooser and is declared before the registry, so the chooser outlives the
        // registry that refers to it.
        QObject owner;
        auto *chooser = new platform::FakeFileChooser(&owner);
        engine::ServiceRegistry services;
        services.publish(QStringLiteral("FilePickerPlugin"), chooser);
        engine::AppContext platform;
        platform.services = &services;
        (**m_session).setPlatform(&platform);
        // The choice is set before the click, because the fake answers with it instead of showing
        // a dialog.
        chooser->setNextFiles({{QStringLiteral("till.pdf"), file.fileName()}});

        open(fixture());
        auto *box = cardTitled(QStringLiteral("Sunscreen \u00D72"))->findChild<UploadBox *>();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("addFileButton")), Qt::LeftButton);
        QTRY_COMPARE(m_reloads, 1);
        QCOMPARE(calls(), QStringList{QStringLiteral("POST /trips/7/shopping/11/documents")});
        // The 12 bytes of "%PDF receipt" form four groups of three, which gives 16 base64
        // characters and no padding.
        QCOMPARE(QString::fromStdString(lastBody().dump()),
                 QStringLiteral(R"({"name":"till.pdf","data_base64":"JVBERiByZWNlaXB0","mime":"application/pdf"})"));
        // The platform context and its services are locals of this test, while the session lives
        // until cleanup(). The screen is therefore closed first and the session's pointer cleared
        // after it. Resetting the navigator again in cleanup() does nothing.
        m_nav.reset();
        (**m_session).setPlatform(nullptr);
    }
};

// Makes the QApplication that widgets need before any test runs. The moc output is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(ShoppingScreenTest)
#include "tst_shoppingscreen.moc"
