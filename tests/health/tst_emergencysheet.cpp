// A member's emergency sheet: the sections it shows and their "None listed" fallbacks, the
// insurance card button and dialog, and a failed load with its retry.

#include "app/screens/health/emergencysheetscreen.h"
#include "app/screens/health/emergencysheetview.h"
#include "app/screens/health/healthrow.h"
#include "healthtest.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "tests/support/screenshot.h"
#include "tests/widgets/widgettest.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QAction>
#include <QUrlQuery>
#include <QtTest>

using namespace peopletest;


namespace {

// The path has to match what open() asks for: 9 is the member id it passes, and 7 goes with the
// trip in trip.json. The card and insurance card routes are built by appending to this string.
const QString kSheet = QStringLiteral("GET /trips/7/members/9/emergency-sheet");

} // namespace

// Answers are registered before open(), which sets off the first request; the tests then wait on
// the loader before they read any row.
class EmergencySheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    std::unique_ptr<widgettest::Window> m_window;
    // Becomes null by itself when the screen is deleted along with the window, so it never dangles
    // between tests.
    QPointer<EmergencySheetScreen> m_screen;

    void open()
    {
        m_screen = new EmergencySheetScreen(m_server->context(healthtest::fixture(QStringLiteral("trip.json"))), 9,
                                            QStringLiteral("Ben Ortiz"));
        m_window->navigator()->open(m_screen, QStringLiteral("sheet"));
    }
    ui::LoadSwitch *loader() const { return m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("sheetLoader")); }
    // Looks for the row first and the label inside it second, because the rows share the label
    // name "sheetRowValue" and a search from the screen could not tell them apart.
    QString rowValue(const char *name) const
    {
        return m_screen->findChild<QWidget *>(QLatin1String(name))->findChild<QLabel *>(QStringLiteral("sheetRowValue"))->text();
    }
    // Flattens each row to "icon | title | subtitle" so that a whole section compares as one list.
    // An empty subtitle leaves the separator at the end, as in "contact_phone | Lia | ".
    QStringList rows(const QString &name) const
    {
        QStringList out;
        for (auto *row : m_screen->findChildren<HealthRow *>(name))
            out.append(row->iconName() + u" | "_qs + row->title() + u" | "_qs + row->subtitle());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<Server>();
        m_window = std::make_unique<widgettest::Window>();
    }

    // The window goes first: its screen works with a context that the server made.
    void cleanup()
    {
        m_window.reset();
        m_server.reset();
    }

    void showsEverySection()
    {
        Json sheet = healthtest::fixture(QStringLiteral("health.json"));
        // The padding shows that the sheet displays the stored text as it came, without trimming.
        sheet["profile"]["allergies"] = "  Penicillin ";
        m_server->on(kSheet, Json{{"sheet", sheet}});
        open();
        QTRY_VERIFY(!loader()->isLoading());
        QCOMPARE(m_screen->title(), QStringLiteral("Ben Ortiz — emergency sheet"));
        QCOMPARE(rowValue("allergiesRow"), QStringLiteral("  Penicillin "));
        // One medication for each form of subtitle: dose and schedule joined, a private one with
        // the lock icon and its note, and one with nothing to say.
        QCOMPARE(rows(QStringLiteral("sheetMedication")),
                 (QStringList{u"medication | Ventolin | 100 mcg · As needed"_qs,
                              u"lock | Sertraline | Daily · Private — only on your own sheet"_qs,
                              u"medication | Vitamin D | "_qs}));
        QCOMPARE(rows(QStringLiteral("sheetContact")),
                 (QStringList{u"contact_phone | Rui Souza | Brother · +351 900 000 000"_qs, u"contact_phone | Lia | "_qs}));
        QCOMPARE(rowValue("doctorRow"), QStringLiteral("Dr. Reis"));
        QCOMPARE(rowValue("insuranceRow"), QStringLiteral("Allianz · Member ID M-42"));
        QCOMPARE(rowValue("historyRow"), QStringLiteral("Asthma"));
        QVERIFY(m_screen->findChild<QPushButton *>(QStringLiteral("viewInsuranceCardButton")));
        // The medications and contacts, one with no subtitle each.
        if (auto *area = m_screen->findChild<QScrollArea *>(); area && area->widget()) {
            area->ensureWidgetVisible(m_screen->findChildren<HealthRow *>(QStringLiteral("sheetMedication")).constFirst(), 0, 0);
            QCoreApplication::processEvents();
        }
        screenshot(m_window->navigator(), QStringLiteral("emergency-sheet"));
    }

    void missingSheetReadsNoneListed()
    {
        // The answer is valid JSON but has no "sheet" key. That still counts as a finished load,
        // and every section falls back to its placeholder instead of showing an error.
        m_server->on(kSheet, Json{{"other", 1}});
        open();
        QTRY_VERIFY(!loader()->isLoading());
        for (const char *name : {"allergiesRow", "doctorRow", "insuranceRow", "historyRow"})
            QCOMPARE(rowValue(name), QStringLiteral("None listed"));
        QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("noMedications"))->text(), QStringLiteral("None listed"));
        QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("noContacts"))->text(), QStringLiteral("None listed"));
        QVERIFY(!m_screen->findChild<QPushButton *>(QStringLiteral("viewInsuranceCardButton")));
    }

    void insuranceCardOpensInADialog()
    {
        m_server->on(kSheet, Json{{"sheet", {{"profile", {{"has_insurance_card", true}}}}}});
        const QString card = kSheet + QStringLiteral("/insurance-card");
        // Held so that the test can answer with raw PNG bytes instead of JSON.
        m_server->hold(card);
        // The sides differ, so a swapped or scaled picture would fail the size check below.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        open();
        QTRY_VERIFY(m_screen->findChild<QPushButton *>(QStringLiteral("viewInsuranceCardButton")));
        QTest::mouseClick(m_screen->findChild<QPushButton *>(QStringLiteral("viewInsuranceCardButton")), Qt::LeftButton);
        // The sheet itself has been answered by now, so the card request is the one pending and
        // has index 0.
        QTRY_COMPARE(m_server->transport->pendingCount(), 1);
        m_server->transport->answer(0, 200, png);
        QTRY_VERIFY(m_window->navigator()->findChild<ui::Modal *>(QStringLiteral("insuranceCardDialog")));
        auto *modal = m_window->navigator()->findChild<ui::Modal *>(QStringLiteral("insuranceCardDialog"));
        const QPixmap shown = modal->findChild<QLabel *>(QStringLiteral("insuranceCardImage"))->pixmap();
        QCOMPARE(shown.size(), QSize(4, 3));
        modal->dismiss();
    }

    void shareHandsTheServersCardToTheShareSheet()
    {
        healthtest::FakePlatform platform;
        // The session keeps a pointer to this local object, so it has to be cleared again before
        // the test returns.
        m_server->session->setPlatform(&platform.context);
        m_server->on(kSheet, Json{{"sheet", Json::object()}});
        m_server->on(kSheet + QStringLiteral("/card"), Json{{"card_text", "Ben & co\nA+ blood"}});
        // Keeps the first load pending, which makes the moment visible when the share action
        // exists but is still disabled.
        m_server->hold(kSheet);
        open();
        auto *share = m_screen->findChild<QAction *>(QStringLiteral("shareAction"));
        QCOMPARE(share->toolTip(), u"Share emergency card (email, text, print…)"_qs);
        QVERIFY(!share->isEnabled());
        m_server->transport->answerJson(0, Json{{"sheet", Json::object()}});
        QTRY_VERIFY(share->isEnabled());
        share->trigger();
        QTRY_COMPARE(platform.shareSheet.requests().size(), 1);
        const platform::ShareRequest request = platform.shareSheet.requests().first();
        QCOMPARE(request.subject, u"Emergency card — Ben Ortiz"_qs);
        QCOMPARE(request.text, QStringLiteral("Ben & co\nA+ blood"));
        QVERIFY(request.files.isEmpty());

        // A refused card request shows the server's message; an empty card shares nothing.
        m_server->on(kSheet + QStringLiteral("/card"), 403, Json{{"error", "Hidden"}});
        share->trigger();
        QTRY_COMPARE(m_window->messages(), QStringList{QStringLiteral("Hidden")});
        m_server->on(kSheet + QStringLiteral("/card"), Json{{"card_text", ""}});
        share->trigger();
        // Three card requests in all: the one that was shared, the refused one and the empty one.
        QTRY_COMPARE(m_server->count(QStringLiteral("GET /trips/7/members/9/emergency-sheet/card")), 3);
        // Leaves time for an unwanted second share to turn up before the count is compared.
        settle();
        QCOMPARE(platform.shareSheet.requests().size(), 1);
        // The platform dies at the end of this function, earlier than cleanup() runs, so the
        // screen that uses it and the session's pointer to it both go here.
        m_window.reset();
        m_server->session->setPlatform(nullptr);
    }

    void failedLoadShowsRetry()
    {
        m_server->on(kSheet, 403, Json{{"error", "Not a member"}});
        open();
        QTRY_COMPARE(loader()->error(), std::optional<QString>(QStringLiteral("Not a member")));
        // Replaces the refusal registered above; the retry must find the new answer in place when
        // it sends its request.
        m_server->on(kSheet, Json{{"sheet", Json::object()}});
        Q_EMIT loader()->retryRequested();
        QTRY_VERIFY(!loader()->error());
        QCOMPARE(rowValue("allergiesRow"), QStringLiteral("None listed"));
    }
};

QTEST_MAIN(EmergencySheetTest)
#include "tst_emergencysheet.moc"
