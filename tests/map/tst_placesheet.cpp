// The place sheet: the details it asks for, server values over the map item's, the review
// blocks and their rounding, the two links, and adding the place to the itinerary or the Idea
// Board.

#include "app/screens/map/placelinks.h"
#include "app/screens/map/placesheet.h"
#include "app/screens/map/ratingtext.h"
#include "maptest.h"
#include "platform/services/fakeurllauncher.h"
#include "platform/services/memorypreferencestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/page.h"

#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

namespace {

// Coordinates have opposite signs so that swapping them or losing the minus shows up in a link.
// Address, phone, category and web address keep their defaults, and tests that need them fill them
// in.
MapPlace makePlace(const QString &name)
{
    MapPlace place;
    place.name = name;
    place.latitude = 38.7107;
    place.longitude = -9.1423;
    return place;
}

} // namespace

// Qt Test runs the private slots in turn on one instance of this class, with init() before and
// cleanup() after each. The methods above the slots are plain helpers and never run as tests. Each
// test sets the canned replies, opens a sheet and then reads its labels or the requests recorded
// by the transport.
class PlaceSheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ItineraryHarness> m_h;
    // The session gets a bare pointer to this host's platform, and the host's services get one to
    // the launcher, so each must outlive what points to it. cleanup() depends on this.
    std::unique_ptr<FakeMapSearchHost> m_host;
    std::unique_ptr<platform::FakeUrlLauncher> m_launcher;
    // Becomes null by itself if the page is destroyed, so no dangling pointer is carried from one
    // test to the next.
    QPointer<ui::Page> m_page;
    // The reply body for every GET. It is read when the request arrives, so a test must set it
    // before calling openSheet().
    Json m_details;
    int m_detailsStatus = 200;
    // Applies to requests other than GET. Anything but 200 makes the transport answer with an
    // error body, while details still load.
    int m_addStatus = 200;

    // Shows the sheet and finds it again by its object name among the shown widgets. A sheet
    // closed earlier in the same test should be gone first, or the search could return the old
    // one.
    PlaceSheet *openSheet(MapPlace place, std::optional<qint64> locationId = std::nullopt)
    {
        PlaceSheet::show(m_page, m_h->context(), std::move(place), locationId);
        auto *sheet = findShown<PlaceSheet>(QStringLiteral("placeSheetBody"));
        // QVERIFY can't be used here because it returns no value on failure, so a missing sheet
        // aborts the run.
        if (!sheet)
            qFatal("no sheet");
        return sheet;
    }

    static QString text(const QWidget *sheet, const char *name)
    {
        for (const QLabel *label : sheet->findChildren<QLabel *>(QString::fromLatin1(name))) {
            if (label->isVisibleTo(sheet))
                return label->text();
        }
        return QStringLiteral("<none>");
    }

    // Each review block as its labels' texts joined by " / ".
    static QStringList reviewBlocks(const QWidget *sheet)
    {
        QStringList out;
        for (const QWidget *block : sheet->findChildren<QWidget *>(QStringLiteral("reviewBlock"))) {
            if (!block->isVisibleTo(sheet))
                continue;
            QStringList lines;
            for (const QLabel *label : block->findChildren<QLabel *>()) {
                // A review's label may display something other than its whole text, so the
                // "fullText" property is preferred. When it is empty or unset, the displayed text
                // is used.
                const QString full = label->objectName() == u"reviewText" ? label->property("fullText").toString() : QString();
                lines.append(full.isEmpty() ? label->text() : full);
            }
            out.append(lines.join(QStringLiteral(" / ")));
        }
        return out;
    }

    // Method and path of each request in the order sent, for instance "POST
    // /travel/api/v1/trips/7/items/ideas". The query is left out.
    QStringList requests() const
    {
        QStringList out;
        for (const HttpRequest &request : m_h->transport->requests())
            out.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_h = std::make_unique<ItineraryHarness>(Json::object());
        m_host = std::make_unique<FakeMapSearchHost>();
        m_launcher = std::make_unique<platform::FakeUrlLauncher>();
        m_launcher->setAvailable(true);
        m_host->services.publish(QStringLiteral("UrlLauncher"), m_launcher.get());
        (**m_h->session).setPlatform(&m_host->platform);
        // The same test object serves every test, so without these resets a 403 or a details body
        // from one test would leak into the next.
        m_details = Json::object();
        m_detailsStatus = 200;
        m_addStatus = 200;
        // The handler captures this, not the values, so a test can change the replies between two
        // sheets without installing a new handler. GET stands for the details lookup and
        // everything else for an add.
        m_h->transport->setHandler([this](const HttpRequest &request) {
            if (request.method == "GET")
                return jsonResponse(m_detailsStatus, m_details);
            if (m_addStatus != 200)
                return jsonResponse(m_addStatus, Json{{"error", "Trip is read-only."}});
            return jsonResponse(200, Json{{"id", 99}});
        });
        m_page = new ui::Page;
        m_h->nav->open(m_page);
    }
    void cleanup()
    {
        // Users go before what they use: the harness with its session first, then the host whose
        // platform the session points to, then the launcher published in the host's services.
        m_h.reset();
        m_host.reset();
        m_launcher.reset();
    }

    // The column names must match the QFETCH names in rounding(). Rows cover ties, carries and
    // signs.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // 4.25 is exact in binary, so this is a true tie. Rounding half to even would give 4.2,
        // and likewise 4 and 2 for the next two rows.
        QTest::newRow("4.25-to-one") << 4.25 << 1 << QStringLiteral("4.3");
        QTest::newRow("4.5-to-none") << 4.5 << 0 << QStringLiteral("5");
        QTest::newRow("2.5-to-none") << 2.5 << 0 << QStringLiteral("3");
        // The nearest double to 4.35 lies slightly below it, so rounding the stored value would
        // give 4.3. The expected 4.4 follows the decimal digits as written; 9.95 below is the same
        // case, with a carry that adds a digit.
        QTest::newRow("4.35-as-written") << 4.35 << 1 << QStringLiteral("4.4");
        QTest::newRow("4.24-down") << 4.24 << 1 << QStringLiteral("4.2");
        QTest::newRow("whole-keeps-decimal") << 4.0 << 1 << QStringLiteral("4.0");
        QTest::newRow("carry") << 4.96 << 1 << QStringLiteral("5.0");
        QTest::newRow("carry-into-new-digit") << 9.95 << 1 << QStringLiteral("10.0");
        QTest::newRow("zero") << 0.0 << 1 << QStringLiteral("0.0");
        // A negative tie moves away from zero, to -3 and not -2.
        QTest::newRow("negative-half-away") << -2.5 << 0 << QStringLiteral("-3");
        // A result of zero must not keep the minus sign, so "-0.0" would fail.
        QTest::newRow("negative-to-zero") << -0.04 << 1 << QStringLiteral("0.0");
        // The usual short text for this value is in exponent form, 1e-07, which must not upset
        // rounding that works on digits.
        QTest::newRow("tiny") << 1e-7 << 1 << QStringLiteral("0.0");
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(roundedHalfUp(value, decimals), expected);
    }

    void linksKeepTheirTwoKeys()
    {
        // Each special character could break a query: "&" would start another key, "#" would start
        // the fragment, and "+" may be read as a space.
        const MapPlace place = makePlace(QStringLiteral("Fish & Chips 'n' More + Caf\u00e9 #1"));
        const QUrl base(QString::fromLatin1(placelinks::DefaultWebBase));
        const QUrl url = placelinks::placeUrl(base, place);
        QVERIFY(url.isValid());
        QCOMPARE(url.toString(QUrl::RemoveQuery), QStringLiteral("https://maps.apple.com/"));
        const QUrlQuery query(url);
        QStringList keys;
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            keys.append(key);
        // Exactly these keys in this order. An unescaped "&" in the name would add a third.
        QCOMPARE(keys, QStringList({QStringLiteral("q"), QStringLiteral("ll")}));
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), place.name);
        QCOMPARE(query.queryItemValue(QStringLiteral("ll")), QStringLiteral("38.7107,-9.1423"));
        // The encoded form is checked as well, since decoding alone can't tell which characters
        // were escaped. The final "&" shows that the name ends there and the next key follows.
        QVERIFY(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("q=Fish%20%26%20Chips%20%27n%27%20More%20%2B%20Caf%C3%A9%20%231&")));

        MapPlace whole = makePlace(QStringLiteral("X"));
        // A whole number of degrees is written with one decimal, 40.0, while -9.1423 keeps its
        // four.
        whole.latitude = 40;
        QCOMPARE(placelinks::directionsUrl(base, whole).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://maps.apple.com/?daddr=40.0,-9.1423&dirflg=d"));
    }

    void baseAddressIsASetting()
    {
        // With no platform there are no preferences to read, and the built-in address is used.
        QCOMPARE(placelinks::webBase(nullptr).toString(), QStringLiteral("https://maps.apple.com/"));
        platform::MemoryPreferenceStore prefs;
        m_host->services.publish(QStringLiteral("StoredPreferences"), &prefs);
        // The surrounding spaces and the query must both go, leaving only "/look" as the path. The
        // directions link below then carries just its own two keys, without x=1.
        prefs.setString(QStringLiteral("maps/web_url"), QStringLiteral(" https://maps.example.test/look?x=1 "));
        QCOMPARE(placelinks::webBase(&m_host->platform).toString(), QStringLiteral("https://maps.example.test/look"));
        PlaceSheet *sheet = openSheet(makePlace(QStringLiteral("Ramiro")));
        QCOMPARE(sheet->directionsUrl().toString(),
                 QStringLiteral("https://maps.example.test/look?daddr=38.7107,-9.1423&dirflg=d"));
        ui::Modal::of(sheet)->dismiss();
        // Anything but an http(s) address is ignored.
        for (const char *bad : {"javascript:alert(1)", "file:///etc/passwd", "not a url", "https://"}) {
            prefs.setString(QStringLiteral("maps/web_url"), QString::fromLatin1(bad));
            QCOMPARE(placelinks::webBase(&m_host->platform).toString(), QStringLiteral("https://maps.apple.com/"));
        }
    }

    void fieldsPreferTheServer()
    {
        MapPlace place = makePlace(QStringLiteral("A Brasileira"));
        place.category = QStringLiteral("Cafe");
        place.address = QStringLiteral("Rua Garrett 120");
        place.phone = QStringLiteral("+351 21 346 9541");
        place.url = QStringLiteral("https://abrasileira.pt");
        // The reply overrides the address and adds the hours. It has no name, category, phone or
        // website, so those must still come from the map item.
        m_details = Json{{"place", {{"address", "Rua Garrett 120, 1200-203 Lisboa"}, {"hours", "Daily 8:00\u201324:00"}}}};
        PlaceSheet *sheet = openSheet(place);
        // Details arrive after the sheet is shown, so the labels are compared only once loading
        // has ended.
        QTRY_VERIFY(!sheet->isLoadingDetails());
        QCOMPARE(text(sheet, "placeName"), QStringLiteral("A Brasileira"));
        QCOMPARE(text(sheet, "placeCategory"), QStringLiteral("Cafe"));
        QCOMPARE(text(sheet, "placeAddress"), QStringLiteral("Rua Garrett 120, 1200-203 Lisboa"));
        QCOMPARE(text(sheet, "placePhone"), QStringLiteral("+351 21 346 9541"));
        QCOMPARE(text(sheet, "placeWebsite"), QStringLiteral("https://abrasileira.pt"));
        // QLabel guesses the format by default and would render text that looks like markup. Plain
        // text shows the address literally.
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("placeWebsite"))->textFormat(), Qt::PlainText);
        QCOMPARE(text(sheet, "placeHours"), QStringLiteral("Daily 8:00\u201324:00"));

        const HttpRequest &details = m_h->transport->requests().first();
        QCOMPARE(details.url.path(), QStringLiteral("/travel/api/v1/places/details"));
        const QUrlQuery query(details.url);
        // The REST client writes a space as "+".
        QCOMPARE(query.queryItemValue(QStringLiteral("name")), QStringLiteral("A+Brasileira"));
        // The lookup sends the map item's own address, not the longer one that comes back.
        QCOMPARE(query.queryItemValue(QStringLiteral("address")), QStringLiteral("Rua+Garrett+120"));
        QCOMPARE(query.queryItemValue(QStringLiteral("lat")), QStringLiteral("38.7107"));
    }

    void reviewBlocks()
    {
        Json reviews = Json::array();
        reviews.push_back({{"author", "Ana"}, {"rating", 4.5}, {"relative_time", "a week ago"}, {"text", "Great bica."}});
        // Without author, rating or time the heading label is empty, which appears in the joined
        // text as two separators with nothing between them.
        reviews.push_back(Json::object({{"text", "Nameless."}}));
        // A rating may come as a string, here "3", and is read as a number. With no text, this
        // review adds only its heading.
        reviews.push_back({{"author", "Rui"}, {"rating", "3"}});
        // Only the first three reviews are shown, so this one and the next must not appear in the
        // expected text.
        reviews.push_back({{"author", "Fourth"}});
        reviews.push_back({{"author", "Fifth"}});
        m_details = Json{{"reviews",
                          {{"google", {{"status", "ok"}, {"rating", 4.25}, {"review_count", 120}, {"reviews", reviews}}},
                           {"yelp", {{"status", "ok"}, {"rating", "3.95"}, {"reviews", Json::array()}}}}}};
        PlaceSheet *sheet = openSheet(makePlace(QStringLiteral("A Brasileira")));
        QTRY_VERIFY(!sheet->isLoadingDetails());
        // Overall ratings keep one decimal, so 4.25 gives 4.3 and "3.95" gives 4.0, while a single
        // review's 4.5 is rounded to a whole 5. Yelp sends no review count, so that part is left
        // out, and its empty list gives the closing sentence.
        QCOMPARE(reviewBlocks(sheet),
                 QStringList({QStringLiteral("Google / \u2605 4.3 / \u00b7 120 reviews / Ana \u00b7 \u2605 5 \u00b7 a week ago / "
                                             "Great bica. /  / Nameless. / Rui \u00b7 \u2605 3"),
                              QStringLiteral("Yelp / \u2605 4.0 / No written reviews to show.")}));
    }

    void reviewsMissingOrFailed()
    {
        m_details = Json{{"google", {{"status", "unavailable"}, {"rating", 4.7}}}};
        PlaceSheet *sheet = openSheet(makePlace(QStringLiteral("Somewhere")));
        QTRY_VERIFY(!sheet->isLoadingDetails());
        // Yelp isn't in the reply at all, yet it keeps its block with the same wording as Google.
        // The 4.7 is not shown.
        QCOMPARE(reviewBlocks(sheet), QStringList({QStringLiteral("Google / Google reviews aren't available for this place yet."),
                                                   QStringLiteral("Yelp / Yelp reviews aren't available for this place yet.")}));
        ui::Modal::of(sheet)->dismiss();
        // Closing isn't immediate. Without this wait, the next openSheet() could find the sheet
        // being dismissed.
        QTRY_VERIFY(!findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));

        m_detailsStatus = 500;
        m_details = Json{{"error", "Upstream down"}};
        MapPlace place = makePlace(QStringLiteral("Somewhere"));
        place.address = QStringLiteral("Rua 1");
        sheet = openSheet(place);
        QTRY_VERIFY(!sheet->isLoadingDetails());
        QCOMPARE(text(sheet, "reviewsFailed"), QStringLiteral("Reviews couldn't be loaded right now."));
        // When the whole request fails, one message replaces both blocks, and the map item's own
        // fields stay visible.
        QVERIFY(reviewBlocks(sheet).isEmpty());
        QCOMPARE(text(sheet, "placeAddress"), QStringLiteral("Rua 1"));
        // A failed lookup is reported inside the sheet only. A failed add, by contrast, uses a
        // snack bar.
        QVERIFY(m_h->snackBars.isEmpty());
    }

    void addBodies()
    {
        // No address, no web link, no stop.
        PlaceSheet *sheet = openSheet(makePlace(QStringLiteral("Miradouro")));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addToIdeasButton")), Qt::LeftButton);
        // The reload count runs on through the test, so the later adds wait for 2 and 3.
        QTRY_COMPARE(m_h->reloads, 1);
        QCOMPARE(requests().constLast(), QStringLiteral("POST /travel/api/v1/trips/7/items/ideas"));
        // Comparing the whole body also catches extra fields. With no address the name doubles as
        // the place, with no website the maps link is sent, and an idea carries no coordinates.
        QCOMPARE(m_h->lastBody().dump(),
                 Json({{"name", "Miradouro"}, {"place", "Miradouro"}, {"link", "https://maps.apple.com/?q=Miradouro&ll=38.7107,-9.1423"}}).dump());
        QTRY_VERIFY(!findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));
        QCOMPARE(m_h->snackBars, QStringList({QStringLiteral("Added to your Idea Board.")}));

        MapPlace place = makePlace(QStringLiteral("Ramiro"));
        place.address = QStringLiteral("Av. Almirante Reis 1");
        place.url = QStringLiteral("https://cervejariaramiro.pt");
        sheet = openSheet(place, 33);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addToItineraryButton")), Qt::LeftButton);
        QTRY_COMPARE(m_h->reloads, 2);
        // An itinerary item carries coordinates and the stop's id, 33, but no link, even though
        // this place has a website.
        QCOMPARE(m_h->lastBody().dump(), Json({{"name", "Ramiro"}, {"place", "Av. Almirante Reis 1"}, {"lat", 38.7107},
                                               {"lng", -9.1423}, {"location_id", 33}}).dump());
        QTRY_VERIFY(!findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));

        sheet = openSheet(place);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addToIdeasButton")), Qt::LeftButton);
        QTRY_COMPARE(m_h->reloads, 3);
        // The place's own website wins over the maps link. The empty default turns a missing key
        // into a failed comparison instead of an exception.
        QCOMPARE(m_h->lastBody().value("link", ""), "https://cervejariaramiro.pt");
    }

    void failedAddKeepsTheSheet()
    {
        m_addStatus = 403;
        PlaceSheet *sheet = openSheet(makePlace(QStringLiteral("Ramiro")));
        auto *add = sheet->findChild<QPushButton *>(QStringLiteral("addToItineraryButton"));
        QTest::mouseClick(add, Qt::LeftButton);
        // The server's "error" text is shown as it came.
        QTRY_COMPARE(m_h->snackBars, QStringList({QStringLiteral("Trip is read-only.")}));
        // After a failure the button must work again so the user can retry. The sheet stays open
        // and nothing is reloaded, since the trip didn't change.
        QVERIFY(add->isEnabled());
        QVERIFY(!sheet->isBusy());
        QCOMPARE(m_h->reloads, 0);
        QVERIFY(findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));
    }

    void linksOpenOrSayWhyNot()
    {
        PlaceSheet *sheet = openSheet(makePlace(QStringLiteral("Ramiro")));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("openMapsButton")), Qt::LeftButton);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("directionsButton")), Qt::LeftButton);
        // There is no waiting here, because the click itself must launch the link before it
        // returns.
        QCOMPARE(m_launcher->launched().size(), 2);
        QCOMPARE(m_launcher->launched().at(0), sheet->mapsUrl());
        QCOMPARE(m_launcher->launched().at(1).query(), QStringLiteral("daddr=38.7107,-9.1423&dirflg=d"));
        m_launcher->setAvailable(false);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("directionsButton")), Qt::LeftButton);
        // The full list is compared, so this also proves that the two successful launches showed
        // no message.
        QTRY_COMPARE(m_h->snackBars, QStringList({QStringLiteral("Could not open that link.")}));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(PlaceSheetTest)
#include "tst_placesheet.moc"
