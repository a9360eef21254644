// The documents hub over fixture graphs: which sections show and in what order, the requests of
// a load, move targets and moves, removing a file, failed loads and "Retry".

#include "app/core/testing/recordingtransport.h"
#include "app/screens/documents/documentsectioncard.h"
#include "app/screens/documents/documentsscreen.h"
#include "app/screens/shared/elidedlabel.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakefilechooser.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "tests/hub/hubtest.h"
#include "tests/support/rowlook.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Lets Json be stored in a QVariant, which the data-driven tests need for their addColumn<Json>
// columns and the matching QFETCH(Json, ...).
Q_DECLARE_METATYPE(Json)

namespace {

Json documentsFixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/documents/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

Json files(std::initializer_list<std::pair<int, const char *>> entries)
{
    // Starting from Json::array() keeps an empty list an array, where a default Json would be
    // null. files({}) thus gives {"documents": []}, and files({{101, "booking.pdf"}}) gives one
    // entry with id 101 and size_bytes 2048.
    Json list = Json::array();
    for (const auto &[id, name] : entries)
        list.push_back({{"id", id}, {"name", name}, {"size_bytes", 2048}});
    return Json{{"documents", list}};
}

// The method and the path without the API prefix, for example "GET /trips/7/documents". The keys
// in m_replies have exactly this form, so a reply set under another spelling is not found. A query
// string is left out, since QUrl::path() does not include it.
QString pathOf(const HttpRequest &request)
{
    QString path = request.url.path();
    path.remove(QStringLiteral("/travel/api/v1"));
    return QString::fromLatin1(request.method) + u' ' + path;
}

// The section cards in order, each as "title|count".
QStringList sectionsOf(const QWidget *screen)
{
    QStringList result;
    for (const QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("documentSection"))) {
        if (!card->isVisibleTo(screen))
            continue;
        result.append(card->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text() + u'|'
                      + card->findChild<QLabel *>(QStringLiteral("sectionCount"))->text());
    }
    return result;
}

QWidget *sectionNamed(const QWidget *screen, const QString &title)
{
    for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("documentSection"))) {
        // The visibility test comes first because a hidden card can still carry the title of some
        // entry. Null means that no card in view has the title, which is also the answer for a
        // section that is merely scrolled out.
        if (card->isVisibleTo(screen) && card->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text() == title)
            return card;
    }
    return nullptr;
}

// The move menu entries of the section's first file; empty when its files have no move menu.
QStringList moveEntriesOf(const QWidget *section)
{
    QStringList entries;
    const auto *button = section->findChild<QToolButton *>(QStringLiteral("moveButton"));
    if (!button)
        return entries;
    // menuEntries() is used and not button->menu()->actions(), because a Move menu has no entries
    // until it is opened, as scrollStepsMakeNoMoveEntries checks.
    for (const QAction *action : menuEntries(button))
        entries.append(action->text());
    return entries;
}

} // namespace

// init() builds a fresh transport, session, graph source and navigator for each test. A test then
// puts its server answers into m_replies, calls open() with a trip graph and compares what the
// screen shows with the requests the transport recorded. The trip id is 7 throughout, so the
// request paths start with /trips/7/. Some scrolling tests call cleanup() and init() themselves to
// get two equal starts within one test.
class DocumentsScreenTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingTransport> m_transport;
    std::unique_ptr<TestSession> m_session;
    std::shared_ptr<TripGraphSource> m_source;
    std::unique_ptr<ui::Navigator> m_nav;
    QStringList m_snacks;
    // Replies by "METHOD /path"; anything else is answered with an empty list.
    QHash<QString, HttpResponse> m_replies;
    // Raised by the loader of m_source. It tells a reload of the whole trip from a reload of the
    // file lists, which shows up in the recorded requests instead.
    int m_tripReloads = 0;

    DocumentsScreen *open(const Json &graph)
    {
        // The graph is put in place before the screen is made, so the screen starts with it and
        // the source's loader is not needed. m_tripReloads is still 0 when open() returns, and the
        // tests rely on that.
        m_source->replace(graph);
        auto *screen = new DocumentsScreen(TripContext(**m_session, 7, m_source));
        m_nav->open(screen, QStringLiteral("documents"));
        waitLoaded(screen);
        return screen;
    }

    static void waitLoaded(DocumentsScreen *screen)
    {
        // A load that has already ended sent its signal before a spy could see it, and waiting
        // then would run into the timeout. So the wait is made only while the load is running.
        if (screen->isLoading()) {
            QSignalSpy finished(screen, &DocumentsScreen::loadFinished);
            QVERIFY(finished.wait());
        }
        // Delivers the pending layout requests now, so that visibility and geometry are up to date
        // for the checks that follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    void reply(const QString &key, const Json &body, int status = 200)
    {
        // insert() replaces an earlier answer for the same key. A test can therefore change what
        // the server says halfway, as removeReloadsListsOnly does before it clicks the button.
        m_replies.insert(key, jsonResponse(status, body));
    }

    // Picks a Move entry and checks what it sends: the file goes to the stay `to`.
    void expectMoveSent(QAction *chosen, int file, int to)
    {
        // The number of requests so far is also the index of the next one, so at(before) is the
        // first request the action sends, however many follow it.
        const qsizetype before = m_transport->requests().size();
        chosen->trigger();
        QTRY_VERIFY(m_transport->requests().size() > before);
        const HttpRequest &move = m_transport->requests().at(before);
        QCOMPARE(pathOf(move), QStringLiteral("POST /trips/7/documents/%1/move").arg(file));
        QCOMPARE(Json::parse(move.body.toStdString()), (Json{{"scope_kind", "stay"}, {"scope_id", to}}));
    }

    QStringList requestLines() const
    {
        QStringList lines;
        for (const HttpRequest &request : m_transport->requests())
            lines.append(pathOf(request));
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyTheme(*qApp, buildTheme());
    }

    void init()
    {
        m_transport = std::make_shared<RecordingTransport>();
        m_replies.clear();
        // The table is looked up when a request arrives, not when the handler is set, so replies
        // added later in a test count too.
        m_transport->setHandler([this](const HttpRequest &request) {
            const auto it = m_replies.constFind(pathOf(request));
            if (it != m_replies.constEnd())
                return *it;
            // Without an entry a GET finds no files and any other method succeeds with an empty
            // object. A move or a removal thus works by default, and a test that wants it to fail
            // has to say so.
            if (request.method == "GET")
                return jsonResponse(200, Json{{"documents", Json::array()}});
            return jsonResponse(200, Json::object());
        });
        m_session = std::make_unique<TestSession>(m_transport);
        m_source = std::make_shared<TripGraphSource>();
        m_tripReloads = 0;
        // Counts the reload and leaves the graph as replace() set it, so a screen that reloads the
        // trip goes on with the same entries.
        m_source->setLoader([this]() -> QCoro::Task<> {
            ++m_tripReloads;
            co_return;
        });
        m_nav = std::make_unique<ui::Navigator>();
        m_nav->resize(520, 1400);
        m_nav->setHome(new QWidget);
        m_snacks.clear();
        connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown, this,
                [this](const QString &text) { m_snacks.append(text); });
        m_nav->show();
    }

    void cleanup()
    {
        // The navigator goes first because the screens in it were built with a reference to the
        // session. A second call does nothing, as both pointers are then empty.
        m_nav.reset();
        m_session.reset();
    }

    void loadsEveryListInOrderAndShowsSections()
    {
        reply(u"GET /trips/7/items/stays/11/documents"_qs, files({{101, "booking.pdf"}, {102, "map.png"}}));
        reply(u"GET /trips/7/items/legs/21/documents"_qs, files({{201, "ticket.pdf"}}));
        reply(u"GET /trips/7/items/expenses/41/documents"_qs, files({{401, "receipt.jpg"}}));
        reply(u"GET /trips/7/documents"_qs, files({{1, "insurance.pdf"}}));
        // A reply that is no list is an empty section.
        reply(u"GET /trips/7/items/stays/12/documents"_qs, Json{{"documents", "none"}});
        DocumentsScreen *screen = open(documentsFixture(u"trip.json"_qs));

        QVERIFY(!screen->errorText());
        // One request each, one after another; entries without a readable id are never asked for.
        QCOMPARE(requestLines(), (QStringList{
                                     u"GET /trips/7/documents"_qs,
                                     u"GET /trips/7/items/stays/11/documents"_qs,
                                     u"GET /trips/7/items/stays/12/documents"_qs,
                                     u"GET /trips/7/items/legs/21/documents"_qs,
                                     u"GET /trips/7/items/legs/22/documents"_qs,
                                     u"GET /trips/7/shopping/31/documents"_qs,
                                     u"GET /trips/7/items/expenses/41/documents"_qs,
                                     u"GET /trips/7/items/expenses/42/documents"_qs,
                                 }));
        // General is fetched first but shown last. Eight lists were fetched and seven sections
        // stand here: expense 42 has no files and gets no section, while a stay, leg or shopping
        // item without files keeps one that says 0 file(s).
        QCOMPARE(sectionsOf(screen), (QStringList{
                                         u"Hotel Azul|2 file(s)"_qs,
                                         u"Stay|0 file(s)"_qs,
                                         u"TP 1234 · Lisbon → Porto|1 file(s)"_qs,
                                         u"Faro|0 file(s)"_qs,
                                         u"Shopping — Adapter|0 file(s)"_qs,
                                         u"Expense — Dinner|1 file(s)"_qs,
                                         u"General|1 file(s)"_qs,
                                     }));
        const auto *intro = screen->findChild<QLabel *>(QStringLiteral("documentsIntro"));
        QVERIFY(intro && intro->isVisibleTo(screen));
        QVERIFY(intro->text().startsWith(u"Every file uploaded anywhere in this trip lands here"));
        screenshot(m_nav.get(), QStringLiteral("documents"));
    }

    // A trip with many entries: only the sections in view are made; scrolled to the end, the
    // last ones are made and the first ones are gone.
    void sectionsAreMadeOnlyInView()
    {
        Json stays = Json::array();
        for (int i = 1; i <= 300; ++i)
            stays.push_back(Json{{"id", i}, {"name", "Stay " + std::to_string(i)}});
        DocumentsScreen *screen = open(Json{{"trip", Json{{"id", 7}, {"name", "Long"}}}, {"stays", stays}});
        // Cards dropped through deleteLater() stay in the object tree until this event is
        // delivered, and made() would count them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto made = [screen] { return screen->findChildren<QWidget *>(QStringLiteral("documentSection")).size(); };
        // The bounds leave room for cards made around the view: more than 3 shows that the page is
        // filled, and under 60 of 301 shows that most sections were not made.
        QVERIFY(made() > 3);
        QVERIFY(made() < 60);
        QVERIFY(sectionNamed(screen, u"Stay 1"_qs));
        QVERIFY(!sectionNamed(screen, u"General"_qs));
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
        QScrollBar *bar = list->verticalScrollBar();
        // The maximum is read again at each step, because it can change as rows are made and their
        // real heights become known. The loop ends when the bar stands at the end as it is then.
        while (bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        QVERIFY(sectionNamed(screen, u"General"_qs));
        QVERIFY(!sectionNamed(screen, u"Stay 1"_qs));
        QVERIFY(made() < 60);
    }

    // A section of thousands of files makes only the file rows the page shows.
    void aSectionMakesOnlyTheFilesInView()
    {
        Json many = Json::array();
        for (int i = 1; i <= 1500; ++i)
            many.push_back({{"id", i}, {"name", "scan-" + std::to_string(i) + ".pdf"}, {"size_bytes", 2048}});
        reply(u"GET /trips/7/documents"_qs, Json{{"documents", many}});
        DocumentsScreen *screen = open(Json{{"trip", Json{{"id", 7}, {"name", "Scans"}}}});
        const auto rows = [screen] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen->findChildren<QWidget *>(QStringLiteral("documentRow"));
        };
        QVERIFY(sectionNamed(screen, u"General"_qs));
        QTRY_VERIFY(!rows().isEmpty());
        screenshot(m_nav.get(), QStringLiteral("documents-many-files"));
        QVERIFY(rows().size() < 100);
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
        QScrollBar *bar = list->verticalScrollBar();
        // The page must be as long as all its files though few rows exist: more than 20 viewport
        // heights for 1500 files. It also makes sure that the loop below takes many steps.
        QTRY_VERIFY(bar->maximum() > 20 * list->viewport()->height());
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            // Events are handled after each step so that rows are made and dropped as in use, and
            // the limit is checked all along the way, not just at the end.
            QCoreApplication::processEvents();
            QVERIFY(rows().size() < 100);
        }
        QStringList titles;
        for (QWidget *row : rows())
            titles.append(row->findChild<QLabel *>(QStringLiteral("documentTitle"))->text());
        QVERIFY(titles.contains(u"scan-1500.pdf"_qs));
        QVERIFY(!titles.contains(u"scan-700.pdf"_qs));
        // Each file row still opens its own file.
        auto *rowsList = screen->findChild<ui::LongList *>(QStringLiteral("documentRows"));
        QVERIFY(rowsList && rowsList->rowWidget(1499));
        QVERIFY(rowsList->rowWidget(1499)->findChild<QToolButton *>(QStringLiteral("openButton")));
    }

    // The first section opens with the file rows the page shows: as the screen shows its sections,
    // the file rows made are those in view (none below it, made from the box's own top as if the
    // heading and the drop zone took no room), and every row in view is there.
    void theFirstSectionOpensWithTheFileRowsInView_data()
    {
        QTest::addColumn<int>("height");
        QTest::addRow("tall") << 1400;
        QTest::addRow("short") << 760;
    }

    void theFirstSectionOpensWithTheFileRowsInView()
    {
        QFETCH(int, height);
        m_nav->resize(520, height);
        // The window system may apply the new size later, and a load started before that would
        // fill a view of the old height.
        QTRY_COMPARE(m_nav->height(), height);
        Json many = Json::array();
        for (int i = 1; i <= 300; ++i)
            many.push_back({{"id", i}, {"name", "scan-" + std::to_string(i) + ".pdf"}, {"size_bytes", 2048}});
        reply(u"GET /trips/7/documents"_qs, Json{{"documents", many}});
        m_source->replace(Json{{"trip", Json{{"id", 7}, {"name", "Scans"}}}});
        // open() is not used here: it returns after the wait, when later turns of the event loop
        // may have made more rows. The check has to run at the very moment the load ends.
        auto *screen = new DocumentsScreen(TripContext(**m_session, 7, m_source));
        // Read as the sections are shown, before the turns after the first paint make the rows
        // around those in view.
        int inView = 0;
        // Problems are gathered and judged at the end, because QVERIFY inside the lambda would
        // leave just the lambda and let the test go on.
        QStringList wrong;
        const auto check = [&] {
            auto *list = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
            auto *rows = screen->findChild<ui::LongList *>(QStringLiteral("documentRows"));
            if (!list || !rows || !rows->model()) {
                wrong.append(u"no file list"_qs);
                return;
            }
            const QRect view = list->viewport()->rect();
            const int rowHeight = rows->rowWidget(0) ? rows->rowWidget(0)->height() : 0;
            for (int i = 0; i < rows->model()->rowCount(); ++i) {
                QWidget *row = rows->rowWidget(i);
                // Where the row stands, or would stand: the rows are all as tall as the first.
                const QPoint top = row ? row->mapTo(list->viewport(), QPoint(0, 0))
                                       : rows->widget()->mapTo(list->viewport(), QPoint(0, i * rowHeight));
                // QRect::bottom() is the last line inside, one less than top plus height. In a
                // viewport 700 high it is 699, so a row starting at 700, right at the edge, passes
                // and one starting at 701 is reported.
                if (row && top.y() > view.bottom() + 1)
                    wrong.append(QStringLiteral("row %1 made below the view").arg(i));
                if (!row && QRect(top, QSize(rows->width(), rowHeight)).intersects(view))
                    wrong.append(QStringLiteral("row %1 in view not made").arg(i));
                if (row) {
                    // Counts the rows that exist. The test needs at least one in the end, so that
                    // it cannot pass without having compared a file.
                    ++inView;
                    const auto *title = row->findChild<ElidedLabel *>(QStringLiteral("documentTitle"));
                    if (!title || title->fullText() != QStringLiteral("scan-%1.pdf").arg(i + 1))
                        wrong.append(QStringLiteral("row %1 shows another file").arg(i));
                }
            }
        };
        m_nav->open(screen, QStringLiteral("documents"));
        if (screen->isLoading()) {
            // Connected before waitLoaded() makes its spy, so check runs inside the signal and
            // sees the rows before the event loop turns again. If the load has already ended there
            // is no signal to come, and the check runs directly.
            connect(screen, &DocumentsScreen::loadFinished, this, check);
            waitLoaded(screen);
        } else {
            check();
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(inView > 0);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("sectionCount"))->text(), u"300 file(s)"_qs);
    }

    // Sections that scroll out show the sections scrolling in: at every step of scrolling to the
    // end and back each section looks as one made for its entry would (title, count, file rows
    // and their menus), few sections are made, and a file of a section shown again moves that
    // file to the stay picked in its menu.
    void sectionsShownAgainLookAndActAsNewOnes()
    {
        const auto scrolled = [this](bool reuse) {
            cleanup();
            init();
            Json stays = Json::array();
            for (int i = 1; i <= 150; ++i) {
                stays.push_back(Json{{"id", i}, {"name", "Stay " + std::to_string(i)}});
                Json list = Json::array();
                // Most sections hold two files, so that a section shown again keeps its file rows
                // and shows other files in them; every fifth holds none.
                for (int k = 0; k < (i % 5 == 0 ? 0 : 2); ++k) {
                    // Ids are ten times the stay plus the file's place: stay 12 holds files 120
                    // and 121. The id alone then tells which section a request came from.
                    Json file{{"id", i * 10 + k}, {"name", "stay-" + std::to_string(i) + "-file-" + std::to_string(k) + ".pdf"}};
                    // One file in three has no size, so a row shown again also has to drop the
                    // size of the file before.
                    if ((i + k) % 3 != 0)
                        file["size_bytes"] = 1024 * (i + k);
                    list.push_back(file);
                }
                reply(QStringLiteral("GET /trips/7/items/stays/%1/documents").arg(i), Json{{"documents", list}});
            }
            DocumentsScreen *screen = open(Json{{"trip", Json{{"id", 7}, {"name", "Long"}}}, {"stays", stays}});
            auto *list = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
            // Without a binder the list cannot give an old card a new entry and makes new cards as
            // sections scroll in. That run is the measure for the one with reuse.
            if (!reuse)
                list->setRowBinder({});
            return scrollToTheEndAndBack(list->verticalScrollBar(), list);
        };
        // The run with reuse comes second because its screen stays open afterwards, and the checks
        // below pick a reused card from it.
        const RowsSeen made = scrolled(false);
        const RowsSeen shownAgain = scrolled(true);
        // Of 151 sections the first run must make nearly all anew, over 140, and the second fewer
        // than 40. The last bound keeps the comparison from passing on a handful of rows.
        QVERIFY2(made.made > 140, qPrintable(QString::number(made.made)));
        QVERIFY2(shownAgain.made < 40, qPrintable(QString::number(shownAgain.made)));
        QVERIFY(compareRowsSeen(shownAgain, made) > 300);

        auto *list = m_nav->findChild<ui::LongList *>(QStringLiteral("documentsList"));
        QWidget *section = nullptr;
        int stay = 0;
        for (int row = 0; row < 150 && !section; ++row) {
            QWidget *widget = list->rowWidget(row);
            // Looks for a card that has changed its entry and has files. Row 4 is stay 5, one of
            // the empty fifths, and is passed over.
            if (showsAnotherRecord(widget) && (row + 1) % 5 != 0) {
                section = widget;
                stay = row + 1;
            }
        }
        QVERIFY(section);
        QCOMPARE(section->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text(), QStringLiteral("Stay %1").arg(stay));
        auto *rows = section->findChild<ui::LongList *>(QStringLiteral("documentRows"));
        QVERIFY(rows && rows->rowWidget(0));
        // The Move menu offers every stay but this one, and moves this file.
        const QList<QAction *> targets = menuEntries(rows->rowWidget(0)->findChild<QToolButton *>(QStringLiteral("moveButton")));
        QCOMPARE(targets.size(), 150);
        // The stay after this one: a row first made for a later section held another stay there.
        const int to = stay + 1;
        // General stands at index 0 and this stay is left out, so index stay holds the next stay.
        // For stay 3 the menu reads General, Stay 1, Stay 2, Stay 4, and at(3) is Stay 4.
        QAction *chosen = targets.at(stay);
        QCOMPARE(chosen->text(), QStringLiteral("Move to Stay %1").arg(to));
        expectMoveSent(chosen, stay * 10, to);
    }

    // The hub makes the card of the next section ahead, a few file rows per idle turn. Scrolling to
    // the end and back, every section looks as one made when it came into view (title, count, file
    // rows and their menus); cards made ahead were shown; and a file of one moves that file. With
    // shopping sections among the stays, some rows made ahead have a Move button the section
    // does not want, and are left for a later section.
    void sectionsMadeAheadLookAndActAsOnesMadeOnDemand_data()
    {
        QTest::addColumn<bool>("withShopping");
        QTest::newRow("stays") << false;
        QTest::newRow("stays-and-shopping") << true;
    }

    void sectionsMadeAheadLookAndActAsOnesMadeOnDemand()
    {
        QFETCH(bool, withShopping);
        constexpr int kStays = 30;
        // Gives count files with ids from first on. The 1st, 4th, 7th and so on have no size:
        // fileList(300, 3) holds 300 without one, then 301 and 302 with 2048 and 3072 bytes.
        const auto fileList = [](int first, int count) {
            Json list = Json::array();
            for (int k = 0; k < count; ++k) {
                Json file{{"id", first + k}, {"name", "file-" + std::to_string(first + k) + ".pdf"}};
                if (k % 3 != 0)
                    file["size_bytes"] = 1024 * (k + 1);
                list.push_back(file);
            }
            return Json{{"documents", list}};
        };
        // Filled in the second run alone, because the run without making ahead returns before the
        // scroll bar is connected. Its cards belong to the screen that is still open below.
        QList<QWidget *> madeAhead;
        const auto scrolled = [&](bool ahead) {
            cleanup();
            init();
            Json stays = Json::array();
            Json shopping = Json::array();
            // A stay has 3 to 11 files and a shopping item 2 to 6, so ids spaced by 100 cannot
            // meet. The shopping file ids start at 50100 and lie above those of all the stays.
            for (int i = 1; i <= kStays; ++i) {
                stays.push_back(Json{{"id", i}, {"name", "Stay " + std::to_string(i)}});
                // Sections of other sizes, so that a card made ahead for one shows another.
                reply(QStringLiteral("GET /trips/7/items/stays/%1/documents").arg(i), fileList(i * 100, 3 + i % 9));
                if (withShopping) {
                    shopping.push_back(Json{{"id", 500 + i}, {"name", "Item " + std::to_string(i)}});
                    reply(QStringLiteral("GET /trips/7/shopping/%1/documents").arg(500 + i), fileList(50000 + i * 100, 2 + i % 5));
                }
            }
            DocumentsScreen *screen = open(Json{{"trip", Json{{"id", 7}, {"name", "Long"}}}, {"stays", stays}, {"shopping", shopping}});
            auto *list = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
            if (!ahead) {
                list->setRowPreparer({});
                return scrollToTheEndAndBack(list->verticalScrollBar(), list);
            }
            // Cards made ahead are hidden in the list until it shows one.
            QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [list, &madeAhead] {
                for (auto *card : list->widget()->findChildren<DocumentSectionCard *>(Qt::FindDirectChildrenOnly)) {
                    // A card is noted when it is hidden and has no rowLookFirst yet. The search
                    // after both runs then wants one that has since got that property and is
                    // visible, which means that a card made ahead was really used.
                    if (!card->isVisibleTo(list) && !card->property("rowLookFirst").isValid() && !madeAhead.contains(card))
                        madeAhead.append(card);
                }
            });
            return scrollToTheEndAndBack(list->verticalScrollBar(), list);
        };
        const RowsSeen onDemand = scrolled(false);
        const RowsSeen ahead = scrolled(true);
        QVERIFY(compareRowsSeen(ahead, onDemand) > 2 * kStays);

        auto *list = m_nav->findChild<ui::LongList *>(QStringLiteral("documentsList"));
        QWidget *section = nullptr;
        for (QWidget *card : std::as_const(madeAhead)) {
            if (card->property("rowLookFirst").isValid() && card->isVisibleTo(list)) {
                const QString title = card->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text();
                if (title.startsWith(u"Stay "))
                    section = card;
            }
        }
        QVERIFY2(section, qPrintable(QString::number(madeAhead.size())));
        const int stay = section->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text().mid(5).toInt();
        auto *rows = section->findChild<ui::LongList *>(QStringLiteral("documentRows"));
        QVERIFY(rows && rows->rowWidget(1));
        const QList<QAction *> targets = menuEntries(rows->rowWidget(1)->findChild<QToolButton *>(QStringLiteral("moveButton")));
        QCOMPARE(targets.size(), kStays);
        const int to = stay == kStays ? 1 : stay + 1;
        // Stay 4 picks index 4, which is Stay 5 because Stay 4 itself is left out. The last stay,
        // 30, has no next one and takes index 1, Stay 1, right after General.
        QAction *chosen = targets.at(stay == kStays ? 1 : stay);
        QCOMPARE(chosen->text(), QStringLiteral("Move to Stay %1").arg(to));
        expectMoveSent(chosen, stay * 100 + 1, to);
    }

    // Every file row offers every stay in its Move menu, so a trip of many stays would make as many
    // entries for each row a scroll step brings in. The entries are made when a menu opens: scrolling
    // through the whole hub makes none, whatever the number of stays, and an opened menu offers them
    // all and moves its own file.
    void scrollStepsMakeNoMoveEntries_data()
    {
        QTest::addColumn<int>("stays");
        QTest::newRow("few-stays") << 12;
        // With 240 stays there are 720 files, and a full menu for each would mean 720 times 240,
        // or 172800 entries. The count while scrolling must be 0 for both sizes.
        QTest::newRow("many-stays") << 240;
    }

    void scrollStepsMakeNoMoveEntries()
    {
        QFETCH(int, stays);
        Json records = Json::array();
        for (int i = 1; i <= stays; ++i) {
            records.push_back(Json{{"id", i}, {"name", "Stay " + std::to_string(i)}});
            Json list = Json::array();
            for (int k = 0; k < 3; ++k)
                list.push_back(Json{{"id", i * 10 + k}, {"name", "stay-" + std::to_string(i) + "-" + std::to_string(k) + ".pdf"}});
            reply(QStringLiteral("GET /trips/7/items/stays/%1/documents").arg(i), Json{{"documents", list}});
        }
        DocumentsScreen *screen = open(Json{{"trip", Json{{"id", 7}, {"name", "Long"}}}, {"stays", records}});
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 3 * list->viewport()->height());
        const auto moveButtons = [screen] { return screen->findChildren<QToolButton *>(QStringLiteral("moveButton")); };
        const auto entriesMade = [&moveButtons] {
            qsizetype entries = 0;
            for (const QToolButton *button : moveButtons())
                entries += button->menu()->actions().size();
            return entries;
        };
        int steps = 0;
        qsizetype buttonsSeen = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            ++steps;
            // Remembers the most buttons seen at once: zero entries would mean little if no Move
            // button had been there.
            buttonsSeen = std::max(buttonsSeen, moveButtons().size());
            QCOMPARE(entriesMade(), 0);
        }
        QVERIFY(steps > 2);
        QVERIFY(buttonsSeen > 0);

        // A file of the last stay in view: its menu offers General and every other stay.
        QWidget *section = nullptr;
        // General is the row after the last stay, so the search starts at stays - 1 and goes up
        // until it meets a row that has a widget.
        for (int row = stays - 1; row >= 0 && !section; --row)
            section = list->rowWidget(row);
        QVERIFY(section);
        const QString title = section->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text();
        QVERIFY(title.startsWith(u"Stay "_qs));
        const int stay = title.mid(5).toInt();
        auto *rows = section->findChild<ui::LongList *>(QStringLiteral("documentRows"));
        QVERIFY(rows && rows->rowWidget(0));
        // Opened as a press opens it: the entries are there while it shows.
        auto *button = rows->rowWidget(0)->findChild<QToolButton *>(QStringLiteral("moveButton"));
        QList<QAction *> targets;
        bool shown = false;
        // showMenu() returns when the menu has closed, so the timer is set beforehand and fires in
        // the menu's own event loop. It notes the entries and closes the menu; without that the
        // test would hang.
        QTimer::singleShot(0, button, [button, &targets, &shown] {
            shown = button->menu()->isVisible();
            targets = button->menu()->actions();
            button->menu()->close();
        });
        button->showMenu();
        QVERIFY(shown);
        QCOMPARE(targets.size(), stays);
        QCOMPARE(targets.first()->text(), QStringLiteral("Move to General"));
        // All buttons together hold as many entries as the one opened menu, so no other menu was
        // filled. The entries also outlive the closing, which is why one can be triggered below.
        QCOMPARE(entriesMade(), stays);
        QAction *chosen = targets.at(1);
        // Index 1 is the first stay after General: Stay 1, or Stay 2 when the file is in Stay 1
        // itself.
        const int to = stay == 1 ? 2 : 1;
        QCOMPARE(chosen->text(), QStringLiteral("Move to Stay %1").arg(to));
        expectMoveSent(chosen, stay * 10, to);
    }

    void sectionHeadingShownAgainPaintsAsANewOne_data()
    {
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<int>("firstFiles");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("files");

        const QString wrapping =
            QStringLiteral("Shopping — Hiking boots, rain jacket and the map of the valley for the second week");
        QTest::newRow("short to wrapping") << QStringLiteral("Stay 1") << 2 << wrapping << 0;
        QTest::newRow("wrapping to short") << wrapping << 0 << QStringLiteral("General") << 12;
        // Both titles have seven characters, so the layout hardly changes and a picture kept from
        // the first text is what would give the card away.
        QTest::newRow("same length") << QStringLiteral("Stay 18") << 9 << QStringLiteral("Stay 81") << 10;
    }

    // A section card that showed one entry and then another paints as a card made for the second:
    // its title and count are laid out for the text they show now.
    void sectionHeadingShownAgainPaintsAsANewOne()
    {
        QFETCH(QString, firstTitle);
        QFETCH(int, firstFiles);
        QFETCH(QString, title);
        QFETCH(int, files);

        // Declared before the windows so that it outlives the cards, which are children of the
        // windows and were given it.
        const engine::AppContext platform;
        QWidget windows[2];
        auto *shownAgain = new DocumentSectionCard(platform, &windows[0]);
        auto *fresh = new DocumentSectionCard(platform, &windows[1]);
        shownAgain->showHeading(QStringLiteral("hotel"), firstTitle, firstFiles);
        fresh->showHeading(QStringLiteral("flight"), title, files);
        for (int i = 0; i < 2; ++i) {
            windows[i].resize(420, 420);
            windows[i].show();
        }
        // Each card is measured once its layouts took in what it shows.
        const auto place = [](DocumentSectionCard *card) {
            // The first round lets the layouts take in the new texts before heightForWidth() is
            // asked; the second applies the new geometry to the labels inside.
            QCoreApplication::sendPostedEvents();
            card->setGeometry(0, 0, 420, card->heightForWidth(420));
            QCoreApplication::sendPostedEvents();
        };
        place(shownAgain);
        place(fresh);
        // Painted once with the first entry, so that what it laid out then is kept.
        (void)windows[0].grab();
        shownAgain->showHeading(QStringLiteral("flight"), title, files);
        place(shownAgain);

        QCOMPARE(shownAgain->findChild<QLabel *>(QStringLiteral("sectionTitle"))->text(), title);
        QCOMPARE(shownAgain->findChild<QLabel *>(QStringLiteral("sectionCount"))->text(),
                 QStringLiteral("%1 file(s)").arg(files));
        QCOMPARE(shownAgain->geometry(), fresh->geometry());
        QVERIFY2(windows[0].grab().toImage() == windows[1].grab().toImage(), "the card shown again paints otherwise");
    }

    // File rows that scroll out show the files scrolling in, each as a row made for it would (name,
    // size line, buttons and Move menu), few rows are made, and removing the file of a row shown
    // again removes that file.
    void fileRowsShownAgainLookAndActAsNewOnes()
    {
        const auto scrolled = [this](bool reuse) {
            cleanup();
            init();
            Json many = Json::array();
            for (int i = 1; i <= 800; ++i) {
                // Every fifth name is a long one and every third file has no size, so file 15 has
                // both. A reused row thus goes between long and short names and between files with
                // and without a size.
                Json file{{"id", i}, {"name", "scan-" + std::to_string(i) + (i % 5 == 0 ? "-with-a-name-long-enough-to-be-cut.pdf" : ".pdf")}};
                if (i % 3 != 0)
                    file["size_bytes"] = 100 * i;
                many.push_back(file);
            }
            reply(u"GET /trips/7/documents"_qs, Json{{"documents", many}});
            // The two stays give the files somewhere to go, so the rows have a Move button; their
            // own sections get the default empty list.
            Json stays = Json::array({Json{{"id", 1}, {"name", "Casa"}}, Json{{"id", 2}, {"name", "Quinta"}}});
            DocumentsScreen *screen = open(Json{{"trip", Json{{"id", 7}, {"name", "Scans"}}}, {"stays", stays}});
            ui::LongList *files = nullptr;
            for (auto *list : screen->findChildren<ui::LongList *>(QStringLiteral("documentRows"))) {
                if (list->model()->rowCount() == 800)
                    files = list;
            }
            if (files && !reuse)
                files->setRowBinder({});
            auto *page = screen->findChild<ui::LongList *>(QStringLiteral("documentsList"));
            // The page scrolls, not the list of files inside it, so the page's bar is driven and
            // the file rows are watched. If the list was not found, an empty result makes the
            // counts below fail.
            return files ? scrollToTheEndAndBack(page->verticalScrollBar(), files) : RowsSeen{};
        };
        const RowsSeen made = scrolled(false);
        const RowsSeen shownAgain = scrolled(true);
        QVERIFY2(made.made > 700, qPrintable(QString::number(made.made)));
        QVERIFY2(shownAgain.made < 150, qPrintable(QString::number(shownAgain.made)));
        QVERIFY(compareRowsSeen(shownAgain, made) > 1000);

        ui::LongList *files = nullptr;
        for (auto *list : m_nav->findChildren<ui::LongList *>(QStringLiteral("documentRows"))) {
            if (list->model()->rowCount() == 800)
                files = list;
        }
        QVERIFY(files);
        int row = 0;
        // Row n shows file n + 1, so a reused row 5 must ask to remove file 6, not the file it was
        // made for.
        while (row < 800 && !showsAnotherRecord(files->rowWidget(row)))
            ++row;
        QVERIFY(row < 800);
        QWidget *widget = files->rowWidget(row);
        QVERIFY(widget->findChild<QToolButton *>(QStringLiteral("moveButton")));
        const qsizetype before = m_transport->requests().size();
        QTest::mouseClick(widget->findChild<QToolButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
        QTRY_VERIFY(m_transport->requests().size() > before);
        QCOMPARE(pathOf(m_transport->requests().at(before)), QStringLiteral("DELETE /trips/7/documents/%1").arg(row + 1));
    }

    void legNames_data()
    {
        QTest::addColumn<Json>("leg");
        QTest::addColumn<QString>("title");
        // A name that is not empty wins. Otherwise carrier and number, joined by a space, and the
        // route, joined by an arrow, are put together with a dot between. Parts that are missing
        // take their separators with them, and a leg with nothing gets a fixed title.
        QTest::newRow("name wins") << Json{{"name", "Night train"}, {"carrier", "CP"}} << u"Night train"_qs;
        QTest::newRow("empty name falls through") << Json{{"name", ""}, {"carrier", "CP"}} << u"CP"_qs;
        QTest::newRow("full") << Json{{"carrier", "TP"}, {"identifier", "1234"}, {"from_place", "Lisbon"}, {"to_place", "Porto"}}
                              << u"TP 1234 · Lisbon → Porto"_qs;
        QTest::newRow("camel-case places") << Json{{"fromPlace", "Faro"}, {"toPlace", "Lagos"}} << u"Faro → Lagos"_qs;
        QTest::newRow("origin only") << Json{{"from_place", "Faro"}} << u"Faro"_qs;
        QTest::newRow("number and destination") << Json{{"identifier", "88"}, {"to_place", "Porto"}} << u"88 · Porto"_qs;
        QTest::newRow("nothing") << Json::object() << u"Travel entry"_qs;
    }

    void legNames()
    {
        QFETCH(Json, leg);
        QFETCH(QString, title);
        QCOMPARE(DocumentsScreen::legName(leg), title);
    }

    void emptyTripShowsGeneralOnlyWithoutMoveMenu()
    {
        reply(u"GET /trips/7/documents"_qs, files({{1, "insurance.pdf"}}));
        // The graph has no stays at all, so the one file has no place to move to and its row gets
        // no Move button. A graph without the lists of stays, legs and the rest still loads.
        DocumentsScreen *screen = open(Json{{"trip", {{"id", 7}}}});
        QCOMPARE(sectionsOf(screen), QStringList{u"General|1 file(s)"_qs});
        QVERIFY(screen->findChild<QToolButton *>(QStringLiteral("openButton")));
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("moveButton")));
    }

    void moveTargetsPerSection()
    {
        reply(u"GET /trips/7/documents"_qs, files({{1, "insurance.pdf"}}));
        reply(u"GET /trips/7/items/stays/11/documents"_qs, files({{101, "booking.pdf"}}));
        reply(u"GET /trips/7/items/legs/21/documents"_qs, files({{201, "ticket.pdf"}}));
        DocumentsScreen *screen = open(documentsFixture(u"onestay.json"_qs));
        // The entries are General first and then the stays, without the place the file is in. The
        // leg's file thus has two targets, and the files of the stay and of General have one each.
        QCOMPARE(moveEntriesOf(sectionNamed(screen, u"Train north"_qs)),
                 (QStringList{u"Move to General"_qs, u"Move to Hotel Azul"_qs}));
        QCOMPARE(moveEntriesOf(sectionNamed(screen, u"Hotel Azul"_qs)), QStringList{u"Move to General"_qs});
        QCOMPARE(moveEntriesOf(sectionNamed(screen, u"General"_qs)), QStringList{u"Move to Hotel Azul"_qs});
    }

    void shoppingAndExpenseFilesCannotMove()
    {
        reply(u"GET /trips/7/shopping/31/documents"_qs, files({{301, "bill.pdf"}}));
        reply(u"GET /trips/7/items/expenses/41/documents"_qs, files({{401, "receipt.jpg"}}));
        DocumentsScreen *screen = open(documentsFixture(u"trip.json"_qs));
        for (const QString &title : {u"Shopping — Adapter"_qs, u"Expense — Dinner"_qs}) {
            const QWidget *section = sectionNamed(screen, title);
            QVERIFY2(section, qPrintable(title));
            // The Remove button shows that the file's row exists, so the missing Move button is
            // not due to an empty section.
            QVERIFY(section->findChild<QToolButton *>(QStringLiteral("removeButton")));
            QVERIFY(!section->findChild<QToolButton *>(QStringLiteral("moveButton")));
        }
    }

    void moveSendsScopeAndReloadsListsThenTrip_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Json>("body");
        QTest::newRow("leg to stay") << u"Train north"_qs << u"Move to Hotel Azul"_qs
                                     << Json{{"scope_kind", "stay"}, {"scope_id", 11}};
        // General is the trip itself: the scope is "trip" and no scope_id is sent.
        QTest::newRow("stay to general") << u"Hotel Azul"_qs << u"Move to General"_qs << Json{{"scope_kind", "trip"}};
    }

    void moveSendsScopeAndReloadsListsThenTrip()
    {
        QFETCH(QString, section);
        QFETCH(QString, entry);
        QFETCH(Json, body);
        reply(u"GET /trips/7/items/stays/11/documents"_qs, files({{101, "booking.pdf"}}));
        reply(u"GET /trips/7/items/legs/21/documents"_qs, files({{201, "ticket.pdf"}}));
        DocumentsScreen *screen = open(documentsFixture(u"onestay.json"_qs));
        const qsizetype before = m_transport->requests().size();

        auto *button = sectionNamed(screen, section)->findChild<QToolButton *>(QStringLiteral("moveButton"));
        QAction *chosen = nullptr;
        for (QAction *action : menuEntries(button)) {
            if (action->text() == entry)
                chosen = action;
        }
        QVERIFY(chosen);
        QSignalSpy finished(screen, &DocumentsScreen::loadFinished);
        chosen->trigger();
        // The reload may already have ended inside trigger(); then the signal is in the spy and a
        // wait would time out.
        if (finished.isEmpty())
            QVERIFY(finished.wait());
        // The trip is reloaded after the lists, so its count can still be 0 when loadFinished
        // arrives.
        QTRY_COMPARE(m_tripReloads, 1);

        const HttpRequest &move = m_transport->requests().at(before);
        const QString docId = section == u"Train north" ? u"201"_qs : u"101"_qs;
        QCOMPARE(pathOf(move), u"POST /trips/7/documents/"_qs + docId + u"/move");
        QCOMPARE(Json::parse(move.body.toStdString()), body);
        // The lists are fetched again after the move.
        QCOMPARE(pathOf(m_transport->requests().at(before + 1)), u"GET /trips/7/documents"_qs);
        QVERIFY(m_snacks.isEmpty());
    }

    void failedMoveReloadsNothing()
    {
        reply(u"GET /trips/7/items/legs/21/documents"_qs, files({{201, "ticket.pdf"}}));
        reply(u"POST /trips/7/documents/201/move"_qs, Json{{"error", "Not allowed"}}, 403);
        DocumentsScreen *screen = open(documentsFixture(u"onestay.json"_qs));
        const qsizetype before = m_transport->requests().size();
        auto *button = sectionNamed(screen, u"Train north"_qs)->findChild<QToolButton *>(QStringLiteral("moveButton"));
        menuEntries(button).at(0)->trigger();
        QTRY_COMPARE(m_snacks, QStringList{u"Not allowed"_qs});
        // One request more, the refused move itself, and the server's own error text in the snack
        // bar: neither the lists nor the trip are fetched again.
        QCOMPARE(m_transport->requests().size(), before + 1);
        QCOMPARE(m_tripReloads, 0);
        QCOMPARE(sectionsOf(screen).last(), u"General|0 file(s)"_qs);
    }

    void removeReloadsListsOnly()
    {
        reply(u"GET /trips/7/shopping/31/documents"_qs, files({{301, "bill.pdf"}}));
        DocumentsScreen *screen = open(documentsFixture(u"trip.json"_qs));
        const qsizetype before = m_transport->requests().size();
        // After the removal the server lists no file for the item.
        reply(u"GET /trips/7/shopping/31/documents"_qs, files({}));
        QSignalSpy finished(screen, &DocumentsScreen::loadFinished);
        QTest::mouseClick(sectionNamed(screen, u"Shopping — Adapter"_qs)->findChild<QToolButton *>(QStringLiteral("removeButton")),
                          Qt::LeftButton);
        if (finished.isEmpty())
            QVERIFY(finished.wait());
        QCOMPARE(pathOf(m_transport->requests().at(before)), u"DELETE /trips/7/shopping/31/documents/301"_qs);
        QCOMPARE(pathOf(m_transport->requests().at(before + 1)), u"GET /trips/7/documents"_qs);
        QCOMPARE(m_tripReloads, 0);
        QVERIFY(sectionsOf(screen).contains(u"Shopping — Adapter|0 file(s)"_qs));
    }

    void addUploadsToTheSectionAndReloadsListsOnly()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        engine::ServiceRegistry services;
        auto *chooser = new platform::FakeFileChooser(&services);
        services.publish(QStringLiteral("FilePickerPlugin"), chooser);
        engine::AppContext platformContext;
        platformContext.services = &services;
        (*m_session)->setPlatform(&platformContext);

        DocumentsScreen *screen = open(documentsFixture(u"onestay.json"_qs));
        const qsizetype before = m_transport->requests().size();
        chooser->setNextFiles({{QStringLiteral("notes.txt"), file.fileName()}});
        QSignalSpy finished(screen, &DocumentsScreen::loadFinished);
        QTest::mouseClick(sectionNamed(screen, u"Train north"_qs)->findChild<QPushButton *>(QStringLiteral("addFileButton")),
                          Qt::LeftButton);
        if (finished.isEmpty())
            QVERIFY(finished.wait());
        const HttpRequest &upload = m_transport->requests().at(before);
        QCOMPARE(pathOf(upload), u"POST /trips/7/items/legs/21/documents"_qs);
        const Json expected = {{"name", "notes.txt"}, {"data_base64", "aGVsbG8="}, {"mime", "text/plain"}};
        QCOMPARE(Json::parse(upload.body.toStdString()), expected);
        QCOMPARE(pathOf(m_transport->requests().at(before + 1)), u"GET /trips/7/documents"_qs);
        QCOMPARE(m_tripReloads, 0);
        // The registry and the platform context are locals of this test, while the session lives
        // until cleanup(). The screen is therefore destroyed here and the session told to let go
        // of the context before they end.
        m_nav.reset();
        (*m_session)->setPlatform(nullptr);
    }

    void failedRemoveKeepsTheList()
    {
        reply(u"GET /trips/7/documents"_qs, files({{1, "insurance.pdf"}}));
        reply(u"DELETE /trips/7/documents/1"_qs, Json{{"error", "Locked"}}, 409);
        DocumentsScreen *screen = open(Json{{"trip", {{"id", 7}}}});
        const qsizetype before = m_transport->requests().size();
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
        QTRY_COMPARE(m_snacks, QStringList{u"Locked"_qs});
        QCOMPARE(m_transport->requests().size(), before + 1);
        QCOMPARE(sectionsOf(screen), QStringList{u"General|1 file(s)"_qs});
    }

    void failedLoadStopsThereAndRetries()
    {
        // The third request of the load (the second stay) fails.
        reply(u"GET /trips/7/items/stays/12/documents"_qs, Json{{"error", "Server down"}}, 500);
        DocumentsScreen *screen = open(documentsFixture(u"trip.json"_qs));
        QCOMPARE(screen->errorText(), std::optional<QString>(u"Server down"_qs));
        // General, stay 11 and stay 12 were asked for; after the failure the other five lists were
        // not.
        QCOMPARE(m_transport->requests().size(), 3);
        auto *loadSwitch = screen->findChild<ui::LoadSwitch *>();
        QCOMPARE(loadSwitch->error(), std::optional<QString>(u"Server down"_qs));
        auto *retry = screen->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisibleTo(screen));
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("refreshButton"))->isVisibleTo(screen));

        // Without its own reply the stay gets the default empty list, so the second try goes
        // through.
        m_replies.remove(u"GET /trips/7/items/stays/12/documents"_qs);
        QSignalSpy finished(screen, &DocumentsScreen::loadFinished);
        QTest::mouseClick(retry, Qt::LeftButton);
        if (finished.isEmpty())
            QVERIFY(finished.wait());
        QVERIFY(!screen->errorText());
        // The retry starts from the first list and not from the one that failed, so all eight
        // requests follow the first three.
        QCOMPARE(m_transport->requests().size(), 3 + 8);
        QVERIFY(screen->findChild<QToolButton *>(QStringLiteral("refreshButton"))->isVisibleTo(screen));
        // One section fewer than in loadsEveryListInOrderAndShowsSections: with no files set,
        // expense 41 has no section either. Left are two stays, two legs, the shopping item and
        // General.
        QCOMPARE(sectionsOf(screen).size(), 6);
    }
};

QTEST_MAIN(DocumentsScreenTest)
#include "tst_documentsscreen.moc"
