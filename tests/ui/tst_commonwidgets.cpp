// The shared pieces every screen uses: the theme reaching the kit's widgets, the snack-bar
// messages, the "Trip home" button and the "Only me" mark.

#include "app/screens/common/messages.h"
#include "app/screens/common/onlymechip.h"
#include "app/screens/common/triphomebutton.h"
#include "app/theme.h"
#include "platform/ui/card.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/switch.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The name serves as title and as object name; the tests tell pages apart by the object name.
ui::Page *page(const QString &name, bool withTripHome = false)
{
    auto *p = new ui::Page;
    p->setObjectName(name);
    p->setTitle(name);
    if (withTripHome)
        p->setTitleBottom(tripHomeBarBottom());
    return p;
}

// Renders the widget afresh into an image and reads one pixel. The position counts image pixels,
// so it equals a widget position only at a pixel ratio of 1.
QColor pixelAt(QWidget *w, QPoint pos)
{
    return w->grab().toImage().pixelColor(pos);
}

} // namespace

class CommonWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before a test makes its first widget, so each colour and size compared below
        // comes from this theme.
        applyTheme(*qApp, buildTheme());
    }

    void init()
    {
        // A new navigator for every test and every data row, so no page or queued message is
        // carried over. Its home page "trips" is the bottom of the stack, at depth 1.
        m_nav = new ui::Navigator;
        m_nav->resize(420, 700);
        m_nav->setHome(page(QStringLiteral("trips")));
        m_nav->show();
    }

    void cleanup()
    {
        delete m_nav;
    }

    void themeReachesTheKit()
    {
        QWidget host;
        host.resize(300, 200);
        auto *layout = new QVBoxLayout(&host);
        auto *card = new ui::Card;
        card->setMinimumHeight(80);
        layout->addWidget(card);
        auto *button = new QPushButton(QStringLiteral("Sign in"));
        layout->addWidget(button);
        host.show();
        // The layout has placed the card and the button only once the window is up; their sizes
        // are read below.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(pixelAt(card, card->rect().center()), QColor(Qt::white));
        // The middle of the top edge, since the rounded corners show what lies behind the card.
        QCOMPARE(pixelAt(card, QPoint(card->width() / 2, 0)), QColor::fromRgba(theme::border));
        QCOMPARE(pixelAt(button, QPoint(button->width() / 2, 3)), QColor::fromRgba(theme::primary));
        QVERIFY(button->height() >= 52);

        auto *trips = m_nav->home();
        QCOMPARE(pixelAt(trips, QPoint(trips->width() - 2, trips->height() - 2)), QColor::fromRgba(theme::surface));

        ui::Switch on;
        on.setChecked(true);
        // No layout sizes this switch, and the fixed pixel positions below count on its preferred
        // size.
        on.resize(on.sizeHint());
        const QImage img = on.grab().toImage();
        QCOMPARE(img.pixelColor(6, 16), QColor::fromRgba(theme::primary));
        QCOMPARE(img.pixelColor(36, 16), QColor(Qt::white));
    }

    // A drop-down list and a time field draw their arrows inside their rounded border: nothing
    // square stands over the corners, and the arrows are there.
    void fieldArrowsStayInsideTheRoundedField_data()
    {
        QTest::addColumn<bool>("timeField");
        QTest::newRow("drop-down list") << false;
        QTest::newRow("time field") << true;
    }
    void fieldArrowsStayInsideTheRoundedField()
    {
        QFETCH(bool, timeField);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        QWidget *field = nullptr;
        if (timeField) {
            field = new QTimeEdit(QTime(9, 0));
        } else {
            auto *box = new QComboBox;
            box->addItems({QStringLiteral("Contributor"), QStringLiteral("Viewer")});
            field = box;
        }
        layout->addWidget(field);
        host.resize(320, field->sizeHint().height() + 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        // Grabs the host and not the field, so that the pixels outside the rounded corners show
        // the surface behind them.
        const QImage image = host.grab(field->geometry()).toImage();
        const QColor surface = QColor::fromRgba(theme::surface);
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        // Nine pixels at each right corner, leaving out the outermost line: in an image 300 wide,
        // right is 299 and the columns are 298 to 296.
        for (int d = 1; d <= 3; ++d) {
            for (int e = 1; e <= 3; ++e) {
                QCOMPARE(image.pixelColor(right - d, e), surface);
                QCOMPARE(image.pixelColor(right - d, bottom - e), surface);
            }
        }
        // Counts the dark pixels in the last 32 columns, where the arrows are; each comparison
        // adds 1 or 0.
        int arrowPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = image.width() - 32; x < image.width(); ++x)
                arrowPixels += qGray(image.pixel(x, y)) < qGray(theme::muted) + 40;
        }
        QVERIFY2(arrowPixels >= (timeField ? 8 : 12), qPrintable(QString::number(arrowPixels)));
    }

    void errorsShowTheirMessageInOrder()
    {
        auto *host = m_nav->snackBars();
        // Short enough for all three messages to take their turn before QTRY_COMPARE gives up.
        host->setStandardDuration(20ms);
        // Connected before the first message, which is shown at once and has to be counted too.
        QSignalSpy shown(host, &ui::SnackBarHost::messageShown);
        const std::runtime_error conflict("That e-mail is already taken");
        showError(m_nav->home(), conflict);
        showError(m_nav->home(), QStringLiteral("Enter your name."));
        showInfo(m_nav->home(), QStringLiteral("Password changed. Your other sessions were signed out."));
        // The later two calls must not replace the first message: they wait behind it.
        QCOMPARE(host->currentText(), QStringLiteral("That e-mail is already taken"));
        QTRY_COMPARE(shown.count(), 3);
        QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("Enter your name."));
        QCOMPARE(shown.at(2).at(0).toString(),
                 QStringLiteral("Password changed. Your other sessions were signed out."));
    }

    void tripHomeReturnsToTheHub_data()
    {
        QTest::addColumn<bool>("hubOnStack");
        QTest::addColumn<QString>("expectedTop");
        QTest::newRow("thread-two-levels-above-hub") << true << QStringLiteral("hub");
        QTest::newRow("no-hub-goes-to-first-route") << false << QStringLiteral("trips");
    }
    void tripHomeReturnsToTheHub()
    {
        QFETCH(bool, hubOnStack);
        QFETCH(QString, expectedTop);
        // The page "hub" is on the stack in both rows. Only its route name differs, so the button
        // must go by the route and not by the page's object name.
        m_nav->open(page(QStringLiteral("hub")), hubOnStack ? QString(kTripHomeRoute) : QString());
        m_nav->open(page(QStringLiteral("timelines"), true));
        m_nav->open(page(QStringLiteral("thread"), true));
        auto *bar = m_nav->currentPage()->findChild<QWidget *>(QStringLiteral("tripHomeBar"));
        QVERIFY(bar);
        QCOMPARE(bar->height(), 70);
        auto *button = bar->findChild<TripHomeButton *>();
        QCOMPARE(button->text(), QStringLiteral("Trip home"));
        QCOMPARE(button->height(), 54);
        QCOMPARE(button->geometry().left(), 16);
        // QRect::right() is left + width - 1, hence the extra 1: in a bar 420 wide, a button from
        // 16 with width 388 has its right at 403, and 420 - 403 - 1 = 16.
        QCOMPARE(bar->width() - button->geometry().right() - 1, 16);
        button->click();
        QCOMPARE(m_nav->currentPage()->objectName(), expectedTop);
        // The home page counts: trips and hub make 2, trips alone 1.
        QCOMPARE(m_nav->depth(), hubOnStack ? 2 : 1);
    }

    void onlyMeChip()
    {
        OnlyMeChip chip;
        QCOMPARE(chip.text(), QStringLiteral("Only me"));
        chip.show();
        // Near the right end at half height, clear of the text and the rounded corners, the chip
        // shows its fill.
        QCOMPARE(pixelAt(&chip, QPoint(chip.width() - 3, chip.height() / 2)), QColor::fromRgba(theme::border));
    }

private:
    // Owned by the test: made in init() and deleted in cleanup(), which runs after a failed test
    // too.
    ui::Navigator *m_nav = nullptr;
};

QTEST_MAIN(CommonWidgetsTest)
#include "tst_commonwidgets.moc"
