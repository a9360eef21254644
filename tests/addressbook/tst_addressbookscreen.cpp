// The address book over a fixture reply: what the list shows, the bodies the card and met-contact
// dialogs send and the reloads after them, the photo upload and the three ways of saving a
// contact to the device.

#include "app/core/apiclient.h"
#include "app/core/testing/recordingtransport.h"
#include "app/screens/addressbook/addressbookscreen.h"
#include "app/screens/addressbook/contactcard.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/methodchannel.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakeimagechooser.h"
#include "platform/services/fakeprivatetempfiles.h"
#include "platform/services/fakesharesheet.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/rowlook.h"
#include "tests/support/screenshot.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Has to match the prefix that request URLs start with: describe() cuts off this many characters
// (14) without comparing them, so "/travel/api/v1/trips/42" becomes "/trips/42".
const QString kApi = QStringLiteral("/travel/api/v1");

// Parsed anew for each test, so a test may change its copy freely. It returns a value, where
// QVERIFY cannot be used, so a file that cannot be opened ends the whole run through qFatal. Tests
// rely on its three entries having the ids 7, 8 and 9 in list order, and on its own card being
// null.
Json bookFixture()
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/addressbook/book.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing address book fixture");
    return Json::parse(file.readAll().toStdString());
}

// The one spelling of a request shared by the handler, the overrides and the checks, such as "GET
// /trips/42". Only the path is taken from the URL, so a query would not show here.
QString describe(const HttpRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path().mid(kApi.size());
}

} // namespace

// Runs the real screen in a real navigator over a recording transport and fake platform services.
// init() builds all of it for each test and cleanup() takes it down. A test sets m_book or
// m_overrides, calls openScreen(), clears the recorded requests, works the widgets by object name
// and then compares the requests, the snack bar texts and what the fakes received. Each wait is
// bounded, and a screen action counts as over when actionFinished is emitted.
class AddressBookScreenTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingTransport> m_transport;
    std::unique_ptr<TestSession> m_session;
    std::shared_ptr<TripGraphSource> m_source;
    // The body answered for the address book. The handler reads it when a request arrives, so a
    // change made before openScreen() shows in the first load, and a later one in the next reload.
    Json m_book;
    // Replies that go before the built-in ones, keyed by the describe() text. An entry is not used
    // up by one request: it answers every later one of that text until it is removed or the next
    // init() clears the map.
    QHash<QString, HttpResponse> m_overrides;
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::ServiceRegistry> m_services;
    // Holds plain pointers to the messenger and the services above, and the session is given a
    // pointer to it, so the session has to go before they do.
    engine::AppContext m_platform;
    // This and the two fakes below are children of m_owner and are made anew by each init().
    platform::FakeImageChooser *m_chooser = nullptr;
    platform::FakePrivateTempFiles *m_tempFiles = nullptr;
    platform::FakeShareSheet *m_shareSheet = nullptr;
    QObject m_owner;
    ui::Navigator *m_nav = nullptr;
    // The navigator is given the screen to show, so this guarded pointer turns null by itself once
    // the screen is deleted.
    QPointer<AddressBookScreen> m_screen;
    // Snack bar texts in the order they were shown since init(). Comparing the whole list also
    // catches a message shown twice.
    QStringList m_messages;
    QTemporaryDir m_files;

    // In the order sent, since init() or the last m_transport->clear(). Tests compare the complete
    // list, so a request too many fails them as surely as a missing one.
    QStringList requests() const
    {
        QStringList out;
        for (const HttpRequest &request : m_transport->requests())
            out << describe(request);
        return out;
    }

    // Searches from the newest request back, so after repeated sends the latest body is returned.
    // When nothing matches the result is a null Json, whose dump "null" equals none of the
    // expected bodies.
    Json lastBody(const QString &what) const
    {
        const QList<HttpRequest> all = m_transport->requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (describe(*it) == what)
                return Json::parse(it->body.toStdString());
        }
        return Json();
    }

    // Only a visible dialog counts: one that was closed may still exist as a child under the same
    // name, and tests open the same dialog twice.
    ui::Modal *openModal(const QString &name) const
    {
        for (ui::Modal *modal : m_screen->findChildren<ui::Modal *>(name)) {
            if (modal->isVisible())
                return modal;
        }
        return nullptr;
    }

    // Searches inside the open dialog rather than the screen, because the card and met-contact
    // dialogs use the same field names. Null means either that the dialog is not open or that it
    // has no such child.
    template<typename T>
    T *inModal(const QString &modal, const QString &name) const
    {
        ui::Modal *open = openModal(modal);
        return open ? open->findChild<T *>(name) : nullptr;
    }

    void openScreen()
    {
        // Trip 42 is the one the transport handler has replies for; another id would get the
        // general reply at its end.
        m_screen = qobject_cast<AddressBookScreen *>(createAddressBookScreen(TripContext(**m_session, 42, m_source)));
        QVERIFY(m_screen);
        m_nav->open(m_screen);
        auto *loader = m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("addressBookLoader"));
        QVERIFY(loader);
        // Waits for the end of loading, not for success: a load that fails also ends here, which
        // the retry test needs in order to look at the error.
        QVERIFY(QTest::qWaitFor([loader] { return !loader->isLoading(); }, 5000));
    }

    // Finds every label that still exists, including those of rows waiting to be deleted. Counts
    // taken right after a redraw therefore need an event loop pass first. The order is that of the
    // child widgets.
    QStringList labels(const QString &name) const
    {
        QStringList out;
        for (QLabel *label : m_screen->findChildren<QLabel *>(name))
            out << label->text();
        return out;
    }

    // Null when the screen has no such button, which tests use to check that an action is not
    // offered.
    QPushButton *button(const QString &name) const { return m_screen->findChild<QPushButton *>(name); }

    // Presses a screen button whose dialog opens, and waits for it.
    bool openDialog(const QString &buttonName, const QString &modal)
    {
        QPushButton *b = button(buttonName);
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        // The dialog may appear only after the click has returned, so it is polled for up to five
        // seconds.
        return QTest::qWaitFor([&] { return openModal(modal) != nullptr; }, 5000);
    }

    // Presses a dialog button and waits for the whole action to end.
    bool finishDialog(const QString &modal, const QString &buttonName)
    {
        auto *b = inModal<QPushButton>(modal, buttonName);
        if (!b)
            return false;
        // The spy has to exist before the click, since the action may end while the click is still
        // being handled.
        QSignalSpy done(m_screen.data(), &AddressBookScreen::actionFinished);
        QTest::mouseClick(b, Qt::LeftButton);
        // An action that has already ended would not emit again, and wait() alone would then time
        // out. The count is looked at first for that reason.
        return !done.isEmpty() || done.wait(5000);
    }

    // `entry` is the row in the list, from 0, not the entry's id: row 0 of the fixture is id 7.
    // The action is triggered directly, without opening the menu. The card must exist, so a row
    // scrolled out of view gives false.
    bool runEntryAction(int entry, const QString &action)
    {
        QWidget *card = m_screen->findChild<QWidget *>(QStringLiteral("entry") + QString::number(entry));
        auto *a = card ? card->findChild<QAction *>(action) : nullptr;
        if (!a)
            return false;
        QSignalSpy done(m_screen.data(), &AddressBookScreen::actionFinished);
        a->trigger();
        return !done.isEmpty() || done.wait(5000);
    }

    // `key` is the field's name in the sent body: "phone" finds the box "field_phone".
    void setBox(const QString &modal, const char *key, const QString &text)
    {
        auto *box = inModal<ui::TextField>(modal, QStringLiteral("field_") + QLatin1String(key));
        QVERIFY(box);
        box->setText(text);
    }

    // A missing box gives a text no field holds, so a check for an empty box cannot pass merely
    // because the box is not there.
    QString boxText(const QString &modal, const char *key) const
    {
        auto *box = inModal<ui::TextField>(modal, QStringLiteral("field_") + QLatin1String(key));
        return box ? box->text() : QStringLiteral("<no box>");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, away from the user's own settings and data.
        // It has to come before anything asks for such a path.
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
        QVERIFY(m_files.isValid());
    }

    // QtTest calls this before each test function and data row. The scrolling comparison also
    // calls it by hand, after cleanup(), to get a second fresh screen within one test.
    void init()
    {
        m_book = bookFixture();
        m_overrides.clear();
        m_transport = std::make_shared<RecordingTransport>();
        m_transport->setHandler([this](const HttpRequest &request) {
            // The order matters: an override wins over everything, then come the trip, the book
            // and the vCards. Whatever is left, such as a POST or DELETE, succeeds with an empty
            // entry, so a test needs an override only to see a failure.
            const QString what = describe(request);
            if (m_overrides.contains(what))
                return m_overrides.value(what);
            if (what == u"GET /trips/42")
                return jsonResponse(200, fixtureGraph(QStringLiteral("graph.json")));
            if (what == u"GET /trips/42/address-book")
                return jsonResponse(200, m_book);
            if (what.startsWith(u"GET /trips/42/address-book/entries/") && what.endsWith(u"/vcard")) {
                HttpResponse card;
                card.status = 200;
                card.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/vcard")});
                // The two bytes after the name are one non-ASCII letter in UTF-8. A wrong decoding
                // on the way to the device or the share sheet would change them and fail
                // saveToPhone().
                card.body = QByteArrayLiteral("BEGIN:VCARD\r\nFN:Ana Reis \xc3\xa9\r\nEND:VCARD\r\n");
                return card;
            }
            return jsonResponse(200, Json{{"entry", Json::object()}});
        });
        m_session = std::make_unique<TestSession>(m_transport);

        m_messenger = std::make_unique<engine::BinaryMessenger>();
        m_services = std::make_unique<engine::ServiceRegistry>();
        m_chooser = new platform::FakeImageChooser(&m_owner);
        m_tempFiles = new platform::FakePrivateTempFiles(&m_owner);
        m_shareSheet = new platform::FakeShareSheet(&m_owner);
        m_services->publish(QStringLiteral("ImagePickerPlugin"), m_chooser);
        m_services->publish(QStringLiteral("ShareSheetPlugin"), m_shareSheet);
        m_services->publish(QStringLiteral("PrivateTempFilesPlugin"), m_tempFiles);
        m_platform = engine::AppContext();
        m_platform.messenger = m_messenger.get();
        m_platform.services = m_services.get();
        (*m_session)->setPlatform(&m_platform);

        m_source = std::make_shared<TripGraphSource>();
        // The source already holds the trip when the screen opens. A later "GET /trips/42" in the
        // recorded requests is therefore a reload through the loader set below.
        m_source->replace(fixtureGraph(QStringLiteral("graph.json")));
        Session *session = m_session->session.get();
        // The source keeps the loader, so a shared pointer captured in it would make the source
        // own itself and never be freed.
        std::weak_ptr<TripGraphSource> source = m_source;
        m_source->setLoader([session, source]() -> QCoro::Task<> {
            const Json graph = co_await session->api().tripGraph(42);
            if (auto alive = source.lock())
                alive->replace(graph);
        });

        m_nav = new ui::Navigator;
        // The height decides how many cards are in view, and with it the limits on cards made in
        // the long-list tests.
        m_nav->resize(480, 900);
        m_nav->setHome(new QWidget);
        m_messages.clear();
        connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown, this,
                [this](const QString &text) { m_messages << text; });
        // The window has to be on screen before a test starts: a child of a hidden window is never
        // visible, and openModal() accepts visible dialogs only.
        m_nav->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_nav));
    }

    // The order follows who uses whom. The navigator goes first, with the screen that works on the
    // session and the source. The session goes before the services and the messenger, which it
    // reaches through m_platform.
    void cleanup()
    {
        delete m_nav;
        m_session.reset();
        m_source.reset();
        qDeleteAll(m_owner.children());
        m_services.reset();
        m_messenger.reset();
    }

    // A long book: only the cards in view are made; scrolled to the end, the last card and the
    // footnote are made and the first card is gone.
    void cardsAreMadeOnlyInView()
    {
        Json entries = Json::array();
        for (int i = 0; i < 400; ++i)
            entries.push_back(Json{{"id", i + 1}, {"kind", "met"}, {"name", "Person " + std::to_string(i)}});
        m_book = Json{{"entries", entries}, {"my_entry", nullptr}};
        openScreen();
        // A widget given to deleteLater() is still found by findChild() until its deletion is
        // carried out. Doing that now leaves only the cards the list really keeps.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("entry0")));
        QVERIFY(!m_screen->findChild<QWidget *>(QStringLiteral("entry399")));
        // A loose limit well under the 400 entries: it allows some cards beyond the view but not
        // one for each entry.
        QVERIFY(labels(QStringLiteral("entryTitle")).size() < 60);
        auto *list = m_screen->findChild<ui::LongList *>(QStringLiteral("addressBookList"));
        QScrollBar *bar = list->verticalScrollBar();
        // Goes page by page, so the cards between are shown on the way. The maximum is read again
        // at each step because the range may change while cards are laid out.
        while (bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("entry399")));
        QVERIFY(m_screen->findChild<QLabel *>(QStringLiteral("addressBookFootnote")));
        QVERIFY(!m_screen->findChild<QWidget *>(QStringLiteral("entry0")));
        QVERIFY(labels(QStringLiteral("entryTitle")).size() < 60);
    }

    // Cards that scroll out show the entries scrolling in: at every step of scrolling to the end
    // and back each card looks as a card made for its entry would (avatar, name, lines, menu),
    // few cards are made, and a card shown again saves its own entry to the phone.
    void cardsShownAgainLookAndActAsNewOnes()
    {
        // The fields come and go at steps of 2, 3, 5 and 7, so neighbours differ in what they show
        // and a line left over from the former entry would be seen. Entry 6 is a member with a
        // phone and a member name; entry 7 was met and has only an Instagram name; entry 0 has
        // everything. The pattern repeats after 210 entries.
        Json entries = Json::array();
        for (int i = 0; i < 400; ++i) {
            Json entry{{"id", i + 1}, {"kind", i % 3 == 0 ? "member" : "met"}, {"name", "Person " + std::to_string(i)}};
            if (i % 2 == 0)
                entry["phone"] = "+351 900 000 " + std::to_string(100 + i);
            if (i % 5 == 0)
                entry["context_note"] = "Met at the surf school, stays until the end of the month";
            if (i % 7 == 0)
                entry["instagram"] = "@person" + std::to_string(i);
            if (i % 3 == 0)
                entry["member_name"] = "Member " + std::to_string(i);
            entries.push_back(entry);
        }
        // Builds everything anew for each run, so no card of one run can serve the other. init()
        // has already run for this test, hence the cleanup() before it. Without a row binder the
        // list cannot give an existing card another entry and has to make a new one, which yields
        // the looks to compare with.
        const auto scrolled = [&](bool reuse) {
            cleanup();
            init();
            m_book = Json{{"entries", entries}, {"my_entry", nullptr}};
            openScreen();
            auto *list = m_screen->findChild<ui::LongList *>(QStringLiteral("addressBookList"));
            if (!reuse)
                list->setRowBinder({});
            return scrollToTheEndAndBack(list->verticalScrollBar(), list);
        };
        // The run with new cards comes first, so that the screen left open for the checks below is
        // the one that reuses its cards.
        const RowsSeen made = scrolled(false);
        const RowsSeen shownAgain = scrolled(true);
        // These limits prove that the two runs differ: close to one card for each of the 400
        // entries without reuse, fewer than 80 with it. Otherwise the comparison could set two
        // equal runs side by side and show nothing.
        QVERIFY2(made.made > 390, qPrintable(QString::number(made.made)));
        QVERIFY2(shownAgain.made < 80, qPrintable(QString::number(shownAgain.made)));
        QVERIFY(compareRowsSeen(shownAgain, made) > 500);

        auto *list = m_screen->findChild<ui::LongList *>(QStringLiteral("addressBookList"));
        // Looks for a row whose card has served another entry before; reaching 400 means none was
        // found, and the rest would test nothing.
        int row = 0;
        while (row < 400 && !showsAnotherRecord(list->rowWidget(row)))
            ++row;
        QVERIFY(row < 400);
        QCOMPARE(list->rowWidget(row)->objectName(), QStringLiteral("entry%1").arg(row));
        m_transport->clear();
        QVERIFY(runEntryAction(row, QStringLiteral("saveToPhoneAction")));
        // Ids were given as row + 1, so row 3 has to ask for entry 4. A card still acting for the
        // entry it was made for would ask for another id.
        QCOMPARE(requests().first(), QStringLiteral("GET /trips/42/address-book/entries/%1/vcard").arg(row + 1));
    }

    // A card's avatar is a round badge in its entry's colour: a member's card teal, someone met on
    // the trip amber, in the card's top left corner within its padding, and the card shown again
    // for an entry of the other kind takes that kind's colour.
    void theAvatarTakesTheColourOfItsKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRgb>("colour");
        // The colour of the other kind, which must be absent at first and is the one expected once
        // the card is bound again.
        QTest::addColumn<QRgb>("otherColour");
        QTest::newRow("member") << QStringLiteral("member") << theme::memberAvatar << theme::metAvatar;
        QTest::newRow("met") << QStringLiteral("met") << theme::metAvatar << theme::memberAvatar;
    }

    void theAvatarTakesTheColourOfItsKind()
    {
        QFETCH(QString, kind);
        QFETCH(QRgb, colour);
        QFETCH(QRgb, otherColour);
        const Json entry{{"id", 1}, {"kind", kind.toStdString()}, {"name", "Ana"}, {"phone", "+351 900 000 100"}};
        m_book = Json{{"entries", Json::array({entry})}, {"my_entry", nullptr}};
        openScreen();
        auto *card = m_screen->findChild<QWidget *>(QStringLiteral("entry0"));
        QVERIFY(card);
        // Counts the pixels of exactly this colour in a fresh picture of the card and returns the
        // smallest rectangle around them. Blended pixels at the disc's edge do not match and are
        // not counted.
        const auto inColour = [card](QRgb wanted) {
            const QImage shown = card->grab().toImage();
            int count = 0;
            QRect where;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    // The top byte is alpha, which is masked out so that only red, green and blue
                    // are compared.
                    if ((shown.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) {
                        ++count;
                        where |= QRect(x, y, 1, 1);
                    }
                }
            }
            return std::make_pair(count, where);
        };
        // A full disc of 40 px has about 1257 pixels (3.14 x 20 x 20), so 700 is a little over
        // half and leaves room for the icon and the smoothed edge.
        const auto [count, where] = inColour(colour);
        // Most of a 40 px disc, less the icon, within the card's 16 px padding at its top left.
        QVERIFY2(count > 700, qPrintable(QString::number(count)));
        // right() and bottom() are the last pixel inside: 55 for 40 px starting at 16. The limit
        // lets through 56, one pixel more.
        QVERIFY(where.left() >= 16 && where.top() >= 16 && where.right() < 16 + 40 + 1 && where.bottom() < 16 + 40 + 1);
        QCOMPARE(inColour(otherColour).first, 0);

        // The same card shown for an entry of the other kind.
        Json other = entry;
        other["kind"] = kind == u"member" ? "met" : "member";
        // Binds the card directly, so the same widget has to change its colour, with no new card
        // made that could hide a stale one.
        static_cast<ContactCard *>(card)->bind(other, 0);
        QCOMPARE(inColour(colour).first, 0);
        QVERIFY(inColour(otherColour).first > 700);
    }

    // Pressing a card's three dots opens its menu with both of its actions, and picking one acts
    // on that card's entry.
    void theDotsOpenTheCardsMenu()
    {
        openScreen();
        QWidget *card = m_screen->findChild<QWidget *>(QStringLiteral("entry1"));
        QVERIFY(card);
        auto *dots = card->findChild<QToolButton *>(QStringLiteral("entryMenuButton"));
        QVERIFY(dots);
        QStringList shown;
        // Queued before the click because the click does not return while the menu is open; the
        // timer then fires inside the menu's own event loop. With no menu up, `shown` stays empty
        // and the comparison after the click fails.
        QTimer::singleShot(0, this, [&shown] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                shown << action->text();
            for (QAction *action : menu->actions()) {
                if (action->objectName() == u"saveToPhoneAction")
                    menu->setActiveAction(action);
            }
            // Return picks the active action and closes the menu, which lets the waiting mouse
            // click come back.
            QTest::keyClick(menu, Qt::Key_Return);
        });
        m_transport->clear();
        QSignalSpy done(m_screen.data(), &AddressBookScreen::actionFinished);
        QTest::mouseClick(dots, Qt::LeftButton);
        QCOMPARE(shown, QStringList({QStringLiteral("Save to my phone"), QStringLiteral("Add / change photo")}));
        QVERIFY(!done.isEmpty() || done.wait(5000));
        // Row 1 of the fixture is entry 8, so the action belongs to the card whose dots were
        // pressed and not to the first one.
        QCOMPARE(requests().first(), QStringLiteral("GET /trips/42/address-book/entries/8/vcard"));
    }

    void listShowsEntriesInOrder()
    {
        openScreen();
        QCOMPARE(labels(QStringLiteral("entryTitle")),
                 QStringList({QStringLiteral("Ana Reis"), QStringLiteral("Bo"), QStringLiteral("Marta")}));
        // A line appears only for a field the entry has: the first card has seven, while Bo, with
        // no phone or other details, has just the line saying who shared it.
        QCOMPARE(labels(QStringLiteral("entrySubtitle")),
                 QStringList({QStringLiteral("+351 912 000 111\nShared by Ana\nAsk me about trains\nIG @ana\n"
                                             "TikTok @ana.tt\nFB ana.reis\nSnap anasnap"),
                              QStringLiteral("Shared by a trip member"),
                              QStringLiteral("+351 933 222 444\nMet on the trip • added by \nSurf school in Ericeira")}));
        // A null own card offers sharing, not editing.
        QVERIFY(button(QStringLiteral("shareMyContactButton")));
        QVERIFY(!button(QStringLiteral("editMyCardButton")));
        QVERIFY(!m_screen->findChild<QWidget *>(QStringLiteral("noContactsCard")));
        screenshot(m_nav, QStringLiteral("addressbook-list"));
    }

    void replyWithoutEntries_data()
    {
        // All of these arrive as valid JSON with status 200. A reply of the wrong shape is thus
        // taken as an empty book and not as a failed load.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no keys") << QByteArrayLiteral("{}");
        QTest::newRow("own card not a map") << QByteArrayLiteral(R"({"entries": "x", "my_entry": [1]})");
        QTest::newRow("not a map") << QByteArrayLiteral("[1, 2]");
    }

    void replyWithoutEntries()
    {
        QFETCH(QByteArray, reply);
        m_book = Json::parse(reply.toStdString());
        openScreen();
        QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("noContactsCard")));
        // An own card that is not a map counts as none, so sharing is offered for the second row's
        // `[1]` too.
        QVERIFY(button(QStringLiteral("shareMyContactButton")));
        QVERIFY(button(QStringLiteral("addMetButton")));
    }

    void failedLoadShowsRetryUntilAReplyIsHeld()
    {
        // Set before the screen opens, so the very first load fails and there is no earlier list
        // to fall back on.
        m_overrides.insert(QStringLiteral("GET /trips/42/address-book"), jsonResponse(500, Json{{"error", "Book offline"}}));
        openScreen();
        auto *loader = m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("addressBookLoader"));
        QVERIFY(loader);
        QCOMPARE(loader->error(), std::optional<QString>(QStringLiteral("Book offline")));

        // Retry loads the list.
        m_overrides.clear();
        QSignalSpy loaded(m_screen.data(), &AddressBookScreen::loadFinished);
        // Stands in for a press of the retry button by emitting the signal the screen listens to.
        Q_EMIT loader->retryRequested();
        QVERIFY(!loaded.isEmpty() || loaded.wait(5000));
        // The same spy serves the second load. Left uncleared, its old entry would end the next
        // wait at once, before the failing reply had come.
        loaded.clear();
        QCOMPARE(loader->error(), std::nullopt);
        QCOMPARE(labels(QStringLiteral("entryTitle")).size(), 3);

        // A failed refresh keeps the list and shows nothing.
        m_overrides.insert(QStringLiteral("GET /trips/42/address-book"), jsonResponse(500, Json{{"error", "Book offline"}}));
        Q_EMIT loader->retryRequested();
        QVERIFY(!loaded.isEmpty() || loaded.wait(5000));
        loaded.clear();
        // With a list already held the loader reports no error, unlike after the first load, where
        // the same reply was shown.
        QCOMPARE(loader->error(), std::nullopt);
        // The rows of the last redraw go with the next event loop pass.
        QTRY_COMPARE(labels(QStringLiteral("entryTitle")).size(), 3);
        QVERIFY(m_messages.isEmpty());
    }

    void shareMyContactSendsTrimmedCard()
    {
        openScreen();
        const QString modal = QStringLiteral("shareContactModal");
        QVERIFY(openDialog(QStringLiteral("shareMyContactButton"), modal));
        screenshot(openModal(modal), QStringLiteral("addressbook-share"));
        // With no own card yet, the form starts from the user's profile.
        QCOMPARE(boxText(modal, "name"), QStringLiteral("Cleo Park"));
        QCOMPARE(boxText(modal, "phone"), QStringLiteral("+1 555 0100"));
        QCOMPARE(boxText(modal, "email"), QString());
        setBox(modal, "name", QStringLiteral("  Cleo  "));
        // Blank optional fields are sent as empty strings rather than left out, as the expected
        // body below shows.
        for (const char *key : {"phone", "email", "instagram", "tiktok", "facebook", "snapchat", "context_note"})
            setBox(modal, key, QStringLiteral("   "));
        // Forgets the requests made while opening, so the list compared below begins with the
        // button press.
        m_transport->clear();
        QVERIFY(finishDialog(modal, QStringLiteral("shareButton")));
        // First the change, then the book, then the trip. All three have been sent by the time the
        // action ends, as nothing waits for them here.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/address-book/share"),
                                          QStringLiteral("GET /trips/42/address-book"), QStringLiteral("GET /trips/42")}));
        // Comparing the dumped text also fixes the order of the keys, which is that of the form
        // and not alphabetical.
        QCOMPARE(lastBody(QStringLiteral("POST /trips/42/address-book/share")).dump(),
                 std::string(R"({"name":"Cleo","phone":"","email":"","instagram":"","tiktok":"","facebook":"","snapchat":"","context_note":""})"));
    }

    void editTakesOwnCardAndBlankNameSendsNothing()
    {
        // Has an email but no phone, and a null field: the form has to show the card's own values,
        // with a missing or null one as an empty box.
        m_book["my_entry"] = Json{{"id", 7}, {"name", "Ana Reis"}, {"email", "ana@example.test"}, {"snapchat", nullptr}};
        openScreen();
        QVERIFY(!button(QStringLiteral("shareMyContactButton")));
        const QString modal = QStringLiteral("shareContactModal");
        QVERIFY(openDialog(QStringLiteral("editMyCardButton"), modal));
        QCOMPARE(boxText(modal, "name"), QStringLiteral("Ana Reis"));
        QCOMPARE(boxText(modal, "email"), QStringLiteral("ana@example.test"));
        QCOMPARE(boxText(modal, "phone"), QString()); // not the profile's
        QCOMPARE(boxText(modal, "snapchat"), QString());
        setBox(modal, "name", QStringLiteral("  "));
        m_transport->clear();
        // The action ends even when a blank name stops it, so this wait succeeds although nothing
        // was sent.
        QVERIFY(finishDialog(modal, QStringLiteral("shareButton")));
        QVERIFY(requests().isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void stopSharingOnlyWhenConfirmed()
    {
        m_book["my_entry"] = Json{{"id", 7}, {"name", "Ana Reis"}};
        openScreen();
        const QString modal = QStringLiteral("unshareModal");
        // Cleared before the dialog opens, so a request sent on merely opening it would be caught
        // as well.
        m_transport->clear();
        QVERIFY(openDialog(QStringLiteral("stopSharingButton"), modal));
        QVERIFY(finishDialog(modal, QStringLiteral("keepSharingButton")));
        QVERIFY(requests().isEmpty());

        QVERIFY(openDialog(QStringLiteral("stopSharingButton"), modal));
        QVERIFY(finishDialog(modal, QStringLiteral("confirmStopButton")));
        QCOMPARE(requests(), QStringList({QStringLiteral("DELETE /trips/42/address-book/share"),
                                          QStringLiteral("GET /trips/42/address-book"), QStringLiteral("GET /trips/42")}));
    }

    void metContactNeedsNameAndPhone()
    {
        openScreen();
        const QString modal = QStringLiteral("metContactModal");
        QVERIFY(openDialog(QStringLiteral("addMetButton"), modal));
        QCOMPARE(boxText(modal, "name"), QString());
        setBox(modal, "name", QStringLiteral("Rui"));
        // Spaces alone count as no phone number; the text is trimmed before it is checked.
        setBox(modal, "phone", QStringLiteral("  "));
        m_transport->clear();
        QVERIFY(finishDialog(modal, QStringLiteral("addButton")));
        QVERIFY(requests().isEmpty());
        QCOMPARE(m_messages, QStringList(QStringLiteral("A met-on-trip contact needs a name and a phone number.")));

        // The dialog starts empty again; a complete one is sent and both reloads follow.
        QVERIFY(openDialog(QStringLiteral("addMetButton"), modal));
        QCOMPARE(boxText(modal, "name"), QString());
        setBox(modal, "name", QStringLiteral("Rui"));
        setBox(modal, "phone", QStringLiteral(" 912 "));
        setBox(modal, "context_note", QStringLiteral("Tram 28"));
        QVERIFY(finishDialog(modal, QStringLiteral("addButton")));
        // The recorded requests were not cleared after the first attempt, so this also shows once
        // more that the incomplete contact sent nothing.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/address-book/entries"),
                                          QStringLiteral("GET /trips/42/address-book"), QStringLiteral("GET /trips/42")}));
        QCOMPARE(lastBody(QStringLiteral("POST /trips/42/address-book/entries")).dump(),
                 std::string(R"({"name":"Rui","phone":"912","email":"","instagram":"","tiktok":"","facebook":"","snapchat":"","context_note":"Tram 28"})"));
    }

    void refusedMetContactShowsServerMessage()
    {
        openScreen();
        m_overrides.insert(QStringLiteral("POST /trips/42/address-book/entries"),
                           jsonResponse(403, Json{{"error", "Viewers cannot add contacts"}}));
        const QString modal = QStringLiteral("metContactModal");
        QVERIFY(openDialog(QStringLiteral("addMetButton"), modal));
        setBox(modal, "name", QStringLiteral("Rui"));
        setBox(modal, "phone", QStringLiteral("912"));
        m_transport->clear();
        QSignalSpy done(m_screen.data(), &AddressBookScreen::actionFinished);
        // Clicked directly because finishDialog() would wait for an end that does not come: after
        // a refusal the form returns and the action goes on until it is closed.
        QTest::mouseClick(inModal<QPushButton>(modal, QStringLiteral("addButton")), Qt::LeftButton);
        QTRY_COMPARE(m_messages, QStringList(QStringLiteral("Viewers cannot add contacts")));
        QCOMPARE(requests(), QStringList(QStringLiteral("POST /trips/42/address-book/entries")));
        // The form opens again with what was typed; closing it ends the action.
        QTRY_VERIFY(openModal(modal));
        QCOMPARE(boxText(modal, "name"), QStringLiteral("Rui"));
        QCOMPARE(boxText(modal, "phone"), QStringLiteral("912"));
        QVERIFY(done.isEmpty());
        QVERIFY(finishDialog(modal, QStringLiteral("cancelButton")));
        // Cancelling adds no request, and the refused contact caused no reload, so the single POST
        // is still the whole list.
        QCOMPARE(requests(), QStringList(QStringLiteral("POST /trips/42/address-book/entries")));
    }

    // Failures that used to end in a log line only are shown, each through the one error path.
    void failedActionsAreShown_data()
    {
        // `what` does two jobs: it is the request made to fail, and its ending or method chooses
        // which button the test presses.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("share-card") << QStringLiteral("POST /trips/42/address-book/share") << QStringLiteral("Sharing is off");
        QTest::newRow("withdraw-card") << QStringLiteral("DELETE /trips/42/address-book/share") << QStringLiteral("Withdraw failed");
        QTest::newRow("photo") << QStringLiteral("POST /trips/42/address-book/entries/9/photo") << QStringLiteral("Photo too big");
        // A refused download never shows the server's text.
        QTest::newRow("save-to-device") << QStringLiteral("GET /trips/42/address-book/entries/7/vcard")
                                        << QStringLiteral("Photo load failed (500)");
    }
    void failedActionsAreShown()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        // Editing and stopping are offered only with an own card, which the fixture does not have.
        m_book["my_entry"] = Json{{"id", 7}, {"name", "Ana Reis"}};
        openScreen();
        // Added after the screen has loaded; the override then meets only the action under test.
        m_overrides.insert(what, jsonResponse(500, Json{{"error", message.toStdString()}}));
        m_transport->clear();
        if (what.endsWith(u"/share") && what.startsWith(u"POST")) {
            QVERIFY(openDialog(QStringLiteral("editMyCardButton"), QStringLiteral("shareContactModal")));
            setBox(QStringLiteral("shareContactModal"), "name", QStringLiteral("Ana R."));
            QTest::mouseClick(inModal<QPushButton>(QStringLiteral("shareContactModal"), QStringLiteral("shareButton")),
                              Qt::LeftButton);
            QTRY_COMPARE(m_messages, QStringList(message));
            // Opened again with what was typed.
            QTRY_VERIFY(openModal(QStringLiteral("shareContactModal")));
            QCOMPARE(boxText(QStringLiteral("shareContactModal"), "name"), QStringLiteral("Ana R."));
            QVERIFY(finishDialog(QStringLiteral("shareContactModal"), QStringLiteral("cancelButton")));
        } else if (what.startsWith(u"DELETE")) {
            QVERIFY(openDialog(QStringLiteral("stopSharingButton"), QStringLiteral("unshareModal")));
            QVERIFY(finishDialog(QStringLiteral("unshareModal"), QStringLiteral("confirmStopButton")));
        } else if (what.endsWith(u"/photo")) {
            const QString path = m_files.filePath(QStringLiteral("marta.png"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("png");
            file.close();
            m_chooser->queueImages({platform::ChosenFile{QStringLiteral("marta.png"), path}});
            QVERIFY(runEntryAction(2, QStringLiteral("entryPhotoAction")));
        } else {
            QVERIFY(runEntryAction(0, QStringLiteral("saveToPhoneAction")));
        }
        // The whole list is compared, so the failure is shown exactly once, and closing the
        // reopened share form adds no second message.
        QTRY_COMPARE(m_messages, QStringList(message));
        // The failed request was sent once and not tried again by itself.
        QCOMPARE(requests().count(what), 1);
    }

    void entryPhoto()
    {
        openScreen();
        m_transport->clear();
        // No image is queued yet, so the chooser returns nothing, as when the user cancels. That
        // ends the action with no request and no message.
        QVERIFY(runEntryAction(2, QStringLiteral("entryPhotoAction")));
        QVERIFY(requests().isEmpty());
        QVERIFY(m_messages.isEmpty());

        // The length is given because the data holds a zero byte: without it the array would stop
        // there, at 8 bytes instead of 10.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);
        const QString path = m_files.filePath(QStringLiteral("marta.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        m_chooser->queueImages({platform::ChosenFile{QStringLiteral("marta.png"), path}});
        QVERIFY(runEntryAction(2, QStringLiteral("entryPhotoAction")));
        // The image chooser, for one image.
        QCOMPARE(m_chooser->multipleFlags(), QList<bool>({false, false}));
        // A photo reloads the book alone; unlike sharing or adding a contact, it does not fetch
        // the trip again.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/address-book/entries/9/photo"),
                                          QStringLiteral("GET /trips/42/address-book")}));
        const Json body = lastBody(QStringLiteral("POST /trips/42/address-book/entries/9/photo"));
        QCOMPARE(body["name"].get<std::string>(), std::string("marta.png"));
        // The body carries the file's bytes in Base64, so they are compared in that form, the zero
        // byte included.
        QCOMPARE(QByteArray::fromStdString(body["data_base64"].get<std::string>()), bytes.toBase64());
    }

    void saveToPhone_data()
    {
        // Bit 1 is `saved` and bit 2 is `groupApplied`: 3 sets both, 1 saves without the group, 0
        // does neither. An empty message in a row means that the share sheet is expected instead.
        QTest::addColumn<int>("nativeAnswer"); // -1: no native side, else 0..3 as saved/groupApplied bits
        QTest::addColumn<QString>("message");
        QTest::newRow("saved in group") << 3 << QStringLiteral("Saved to your Contacts in the “Lisbon & Porto” group.");
        QTest::newRow("saved, no group")
            << 1 << QStringLiteral("Saved to your Contacts — the trip group could not be applied on this device.");
        QTest::newRow("not saved") << 0 << QString();
        QTest::newRow("no native side") << -1 << QString();
    }

    void saveToPhone()
    {
        QFETCH(int, nativeAnswer);
        QFETCH(QString, message);
        std::unique_ptr<engine::MethodChannel> device;
        QStringList sentCards;
        // For -1 no channel is made at all, so the screen's call finds nobody to answer it. That
        // has to end in the same fallback as an answer of "not saved".
        if (nativeAnswer >= 0) {
            device = std::make_unique<engine::MethodChannel>(QStringLiteral("travel/device"), *m_messenger);
            // Holds `sentCards` by reference, so it is taken off again below before the local
            // variables go.
            device->setMethodCallHandler([&, nativeAnswer](const engine::MethodCall &call, const engine::MethodResult &result) {
                if (const engine::Value *card = call.arguments.find(engine::Value("vcard")); card && card->asString())
                    sentCards << QString::fromUtf8(*card->asString());
                engine::ValueMap reply;
                reply.emplace_back(engine::Value("saved"), engine::Value(bool(nativeAnswer & 1)));
                reply.emplace_back(engine::Value("groupApplied"), engine::Value(bool(nativeAnswer & 2)));
                result.success(engine::Value(std::move(reply)));
            });
        }
        openScreen();
        m_transport->clear();
        QVERIFY(runEntryAction(0, QStringLiteral("saveToPhoneAction")));
        if (device)
            device->setMethodCallHandler(nullptr);
        // The card is downloaded once, whichever way it is saved afterwards, and saving reloads
        // nothing.
        QCOMPARE(requests(), QStringList(QStringLiteral("GET /trips/42/address-book/entries/7/vcard")));
        const QByteArray vcard("BEGIN:VCARD\r\nFN:Ana Reis \xc3\xa9\r\nEND:VCARD\r\n");
        if (nativeAnswer >= 0)
            QCOMPARE(sentCards, QStringList(QString::fromUtf8(vcard)));
        // Saved on the device: one message, and the share sheet must stay unused, with or without
        // the group.
        if (!message.isEmpty()) {
            QCOMPARE(m_messages, QStringList(message));
            QVERIFY(m_shareSheet->requests().isEmpty());
            return;
        }
        // Not saved: the vCard goes to the share sheet as a file, byte for byte.
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_shareSheet->requests().size(), 1);
        const platform::ShareRequest &request = m_shareSheet->requests().first();
        // The file is named after the entry's id, 7, and not after the person.
        QCOMPARE(request.files, QStringList(QStringLiteral("/private-tmp/contact-7.vcf")));
        QCOMPARE(request.subject, QString());
        QCOMPARE(request.text, QStringLiteral("Add this contact. (Shared this way, it won’t be filed in the “Lisbon & "
                                              "Porto” Contacts group automatically.)"));
        // Compared as bytes, so a changed line ending or a re-encoded letter would fail here.
        QCOMPARE(m_tempFiles->files().value(QStringLiteral("contact-7.vcf")), vcard);
    }
};

// Runs the tests under a QApplication, which the widgets and the theme need. The class is declared
// in this source file, so its moc output has to be included below it.
QTEST_MAIN(AddressBookScreenTest)
#include "tst_addressbookscreen.moc"
