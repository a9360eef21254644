// Behaviour of the UI kit every screen is built on: the page stack and its awaited results,
// snack-bar queueing, awaitable modals and pickers, and the small controlled widgets.

#include "platform/ui/busybutton.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/icons.h"
#include "platform/ui/images.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/remoteimages.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/support/pictures.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QThread>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QToolButton>
#include <QtTest>

#include <map>

using namespace std::chrono_literals;

namespace {

// Made without a parent; the navigator that receives the page takes it over and deletes it. The
// object name is what the tests recognise a page by.
QWidget *namedPage(const QString &name)
{
    auto *page = new ui::Page;
    page->setObjectName(name);
    page->setTitle(name);
    return page;
}

// How many times each thread of this process's thread pools has been run by the system, by
// thread id: a pool's thread that took a task has run once more.
std::map<QString, qint64> pooledThreadRuns()
{
    // Linux lists a process's threads under /proc/self/task, one directory for each, named by its
    // id.
    std::map<QString, qint64> runs;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(id + QStringLiteral("/comm")));
        QFile stats(tasks.filePath(id + QStringLiteral("/schedstat")));
        // Qt gives idle pool threads this name, which at 15 characters just fits the system's
        // limit. A thread that ended since the listing has no files left to open and is skipped.
        // Of a line such as "81230 4100 17", the last number, 17, is kept.
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("Thread (pooled)") || !stats.open(QIODevice::ReadOnly))
            continue;
        // Time run, time waited for a core, times run.
        runs[id] = stats.readAll().trimmed().split(' ').value(2).toLongLong();
    }
    return runs;
}

// Lets queued resumptions and deferred deletions run.
void settle()
{
    // Deferred deletions need a step of their own, because processEvents() does not deliver those
    // posted at the current loop level. The first pass lets waiting code resume and request
    // deletions, the middle step carries them out, and the last handles what they posted in turn.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Before each test function, and before each of its data rows, init() puts up a new navigator of
// 400 by 600 with a page named "home"; cleanup() takes it down again. Tests of single widgets get
// one too and ignore it. Most steps act first and then wait for the result, since the kit answers
// through coroutines that resume in the event loop.
class UiKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A card paints its look in pieces (the corners as those of a short card, one row of the
    // straight middle repeated): every pixel is the one the style paints for the whole card, for
    // short and tall cards, open or flat ends, a translucent colour and a thicker border, whole and
    // in a part exposed on its own.
    void aCardLooksAsTheStylePaintsIt_data()
    {
        // Each sheet styles the name `look`, which the card and the plain frame both carry.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("height");
        const QString card = QStringLiteral("QFrame#look { background: #ffffff; border: 1px solid #e0d0d0; border-radius: 20px; }");
        QTest::newRow("short") << card << 150;
        QTest::newRow("just taller than its corners") << card << 193;
        QTest::newRow("tall") << card << 3001;
        QTest::newRow("open at the top") << card + QStringLiteral(" QFrame#look { border-top: none; border-top-left-radius: 0; border-top-right-radius: 0; }") << 3001;
        // The colour's first pair of digits, 80, is its opacity. Pieces that overlapped would
        // blend twice and leave a visibly different band, which an opaque colour would hide.
        QTest::newRow("open at the bottom, translucent")
            << QStringLiteral("QFrame#look { background: #80ff8040; border: 1px solid #e0d0d0; border-radius: 20px; border-bottom: none;"
                              " border-bottom-left-radius: 0; border-bottom-right-radius: 0; }") << 3001;
        QTest::newRow("thick border, wide corners") << QStringLiteral("QFrame#look { background: #fafafa; border: 3px solid #a0d0d0; border-radius: 40px; }") << 1200;
    }

    void aCardLooksAsTheStylePaintsIt()
    {
        QFETCH(QString, sheet);
        QFETCH(int, height);
        QWidget holder;
        holder.setStyleSheet(sheet + QStringLiteral(" QWidget#holder { background: #fff8f0; }"));
        holder.setObjectName(QStringLiteral("holder"));
        holder.setAttribute(Qt::WA_StyledBackground);
        // Card and frame share one parent and one sheet, so the same rules reach both.
        auto *card = new ui::Card(&holder);
        card->setObjectName(QStringLiteral("look"));
        // What the style paints over the whole card at once: a plain frame with the same rules.
        auto *plain = new QFrame(&holder);
        plain->setObjectName(QStringLiteral("look"));
        plain->setAttribute(Qt::WA_StyledBackground);
        // The two stand side by side without touching: the card ends at 333, the frame starts at
        // 340, and 340 + 333 fits in the holder's 680.
        card->setGeometry(0, 0, 333, height);
        plain->setGeometry(340, 0, 333, height);
        holder.resize(680, height);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // Both pictures are brought to one pixel format first, as QImage treats images of
        // different formats as unequal.
        const auto shot = [](QWidget *widget, const QRect &part) { return widget->grab(part).toImage().convertToFormat(QImage::Format_ARGB32); };
        QCOMPARE(shot(card, card->rect()), shot(plain, plain->rect()));
        // A strip across the middle: for a height of 3001 it starts at 3001 / 2 - 7 = 1493 and is
        // 90 high. With no end of the card in view, the repeated middle has to line up by itself.
        const QRect part(0, height / 2 - 7, 333, 90);
        QCOMPARE(shot(card, part), shot(plain, part));
        // A card whose look changes is painted in its new look.
        card->setStyleSheet(QStringLiteral("QFrame#look { background: #102030; }"));
        // The card was painted before this change, so pieces kept from its old look would differ
        // from the frame here.
        plain->setStyleSheet(QStringLiteral("QFrame#look { background: #102030; }"));
        QCOMPARE(shot(card, card->rect()), shot(plain, plain->rect()));
    }

    // The raster engine shares a picture drawn over many lines of pixels out to its thread pool
    // and waits for it, which costs more than a widget's worth of copying: a tall card's middle
    // and a tall scroll bar's groove are drawn on the painting thread alone, at one and at two
    // pixels to the point.
    void tallPicturesArePaintedOnThePaintingThread_data()
    {
        // Device pixels to the point; at 2 a card 3000 high is drawn over 6000 lines.
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }

    void tallPicturesArePaintedOnThePaintingThread()
    {
        QFETCH(qreal, ratio);
        // The count of runs comes from the kernel, so where it is not offered the test is skipped
        // instead of passing without proof.
        if (!QFile::exists(QStringLiteral("/proc/thread-self/schedstat")))
            QSKIP("the system does not say how often a thread has run");
        ui::ScrollColumn column;
        auto *card = new ui::Card;
        // `ui--Card` is how a Qt style sheet writes the class name ui::Card.
        card->setStyleSheet(QStringLiteral("ui--Card { background: #ffffff; border: 1px solid #e0d0d0; border-radius: 20px; }"));
        // Three times the column's height of 1000, which brings up the scroll bar and makes it
        // nearly as tall as the column.
        card->setFixedHeight(3000);
        column.addWidget(card);
        column.resize(400, 1000);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QScrollBar *bar = column.verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // Guards the premise: on a short bar the test would show nothing about tall pictures.
        QCOMPARE_GT(bar->height(), 900);
        // Draws into a pixmap of the wanted density, whatever the screen's own: the size is
        // multiplied by the ratio and the pixmap is told of it, so the widget paints at its usual
        // coordinates.
        const auto paint = [ratio](QWidget *widget) {
            QPixmap picture(widget->size() * ratio);
            picture.setDevicePixelRatio(ratio);
            widget->render(&picture);
            return picture;
        };
        // Each drawn once first, and the pools' threads left to finish what they had: a thread
        // cut off by a busy machine runs once more.
        paint(card);
        paint(bar);
        std::map<QString, qint64> before = pooledThreadRuns();
        // Waits until two counts taken 20 ms apart agree, which means the pools have come to rest.
        // After 50 rounds, about a second, it goes on with the latest count.
        for (int wait = 0; wait < 50; ++wait) {
            QThread::msleep(20);
            const std::map<QString, qint64> now = pooledThreadRuns();
            if (now == before)
                break;
            before = now;
        }
        // Five rounds of the loop paint two widgets each, which makes the 10.
        constexpr int kPaints = 10;
        for (int i = 0; i < kPaints / 2; ++i) {
            paint(card);
            paint(bar);
        }
        // A pool that took part would wake its threads at every paint.
        qint64 runs = 0;
        // A thread that started after the first count is missing from `before`; operator[] then
        // supplies 0, so its runs all count.
        for (const auto &[thread, count] : pooledThreadRuns())
            runs += count - before[thread];
        // Ten paints that each woke the pool would give ten runs or more. Requiring fewer than
        // five tells the cases apart and still allows a few stray wake-ups.
        QCOMPARE_LT(runs, kPaints / 2);
    }

    void iconPixmapsAreDrawnOncePerLook()
    {
        if (!ui::iconsAvailable())
            QSKIP("the icon font is not installed");
        // Serves as the reference for the whole test. cacheKey() is equal for pixmaps that share
        // their data, so equal keys prove sharing where equal pixels would not.
        const QPixmap teal = ui::iconPixmap(QStringLiteral("lock"), 24, QColor(0x14, 0xb8, 0xa6), 1.0);
        // The same look is the same drawing, shared.
        QCOMPARE(ui::iconPixmap(QStringLiteral("lock"), 24, QColor(0x14, 0xb8, 0xa6), 1.0).cacheKey(), teal.cacheKey());
        // Any other colour, size, ratio or name is drawn for itself.
        const QImage tealImage = teal.toImage();
        // Different looks are told apart by their pixels, since a new key alone would not show
        // that the colour or the name was used.
        QVERIFY(ui::iconPixmap(QStringLiteral("lock"), 24, QColor(Qt::red), 1.0).toImage() != tealImage);
        QVERIFY(ui::iconPixmap(QStringLiteral("lock_open"), 24, QColor(0x14, 0xb8, 0xa6), 1.0).toImage() != tealImage);
        QCOMPARE(ui::iconPixmap(QStringLiteral("lock"), 32, QColor(0x14, 0xb8, 0xa6), 1.0).size(), QSize(32, 32));
        // The size counts device pixels: 24 points at a ratio of 2 make 48.
        QCOMPARE(ui::iconPixmap(QStringLiteral("lock"), 24, QColor(0x14, 0xb8, 0xa6), 2.0).size(), QSize(48, 48));
    }

    void buttonIconsAreDrawnOncePerLook()
    {
        if (!ui::iconsAvailable())
            QSKIP("the icon font is not installed");
        const QColor teal(0x14, 0xb8, 0xa6);
        // An icon without a fixed size: the drawing is made when a size, a ratio and a mode are
        // asked for.
        const QIcon lock = ui::icon(QStringLiteral("lock"), teal);
        // A button asks for its icon at every paint: the same look is the same drawing, shared
        // with the label pixmaps of that look.
        const QPixmap shown = lock.pixmap(QSize(24, 24), 1.0);
        QCOMPARE(shown.size(), QSize(24, 24));
        QCOMPARE(lock.pixmap(QSize(24, 24), 1.0).cacheKey(), shown.cacheKey());
        // A second icon made with the same name and colour gives the same drawing, so the sharing
        // is between icons and not inside one.
        QCOMPARE(ui::icon(QStringLiteral("lock"), teal).pixmap(QSize(24, 24), 1.0).cacheKey(), shown.cacheKey());
        QCOMPARE(ui::iconPixmap(QStringLiteral("lock"), 24, teal, 1.0).cacheKey(), shown.cacheKey());
        // The disabled look and another size are drawings of their own; so is an oblong one.
        const QImage image = shown.toImage();
        // Compared by pixels: a disabled icon must look different, not just be stored apart.
        QVERIFY(lock.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage() != image);
        QCOMPARE(lock.pixmap(QSize(32, 32), 1.0).size(), QSize(32, 32));
        // An oblong request is answered at its full size, not cut down to a 24 px square.
        QCOMPARE(lock.pixmap(QSize(40, 24), 1.0).size(), QSize(40, 24));
        // On a screen of twice the density it is drawn at twice the pixels, once, as the label
        // pixmaps of that look are; an oblong one too.
        const QPixmap dense = lock.pixmap(QSize(24, 24), 2.0);
        QCOMPARE(dense.size(), QSize(48, 48));
        // With 48 px and a ratio of 2 the icon still takes 24 points on the button, only sharper.
        QCOMPARE(dense.devicePixelRatio(), 2.0);
        QCOMPARE(dense.cacheKey(), ui::iconPixmap(QStringLiteral("lock"), 24, teal, 2.0).cacheKey());
        const QPixmap denseOblong = lock.pixmap(QSize(40, 24), 2.0);
        QCOMPARE(denseOblong.size(), QSize(80, 48));
        QCOMPARE(denseOblong.devicePixelRatio(), 2.0);
        // An icon without a colour of its own takes the palette's text colour.
        const QImage plain = ui::icon(QStringLiteral("lock")).pixmap(QSize(24, 24), 1.0).toImage();
        // Compares pictures, not keys: what matters here is the colour chosen, not whether the
        // drawing is shared.
        QCOMPARE(plain, ui::iconPixmap(QStringLiteral("lock"), 24, QApplication::palette().color(QPalette::WindowText), 1.0).toImage());
    }

    // Qt Test calls this before each test function and each data row, so no page, snack bar or
    // size carries over.
    void init()
    {
        m_nav = new ui::Navigator;
        m_nav->resize(400, 600);
        m_nav->setHome(namedPage(QStringLiteral("home")));
        m_nav->show();
    }
    void cleanup()
    {
        // Null after destroyedNavigatorReleasesWaiters(), where deleting does nothing. settle()
        // then clears what was left for later, so that it does not run during the next test.
        delete m_nav;
        settle();
    }

    void pushCompletesWithThePoppedValue()
    {
        // push() puts the page up before it returns; the task stands for the value the page will
        // be closed with and is awaited after the pop.
        auto task = m_nav->push(namedPage(QStringLiteral("editor")));
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("editor"));
        // The covered page is hidden but stays on the stack, so it can be shown again when the
        // editor goes.
        QVERIFY(m_nav->home()->isHidden());
        QVERIFY(m_nav->pop(QVariant(42)));
        // Runs the event loop until the task is done, which lets the coroutine waiting in push()
        // resume.
        const auto result = QCoro::waitFor(task);
        QVERIFY(result.has_value());
        QCOMPARE(result->toInt(), 42);
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(m_nav->home()->isVisible());
    }

    void popWithoutValueAndBackButtonGiveNothing()
    {
        auto first = m_nav->push(namedPage(QStringLiteral("a")));
        QVERIFY(m_nav->pop());
        // An empty optional is how a caller tells a page closed without an answer from one that
        // returned a value.
        QVERIFY(!QCoro::waitFor(first).has_value());

        auto second = m_nav->push(namedPage(QStringLiteral("b")));
        QWidget *page = m_nav->currentPage();
        auto *back = page->findChild<QToolButton *>(QStringLiteral("backButton"));
        QVERIFY(back && back->isVisible());
        // The page's own button must end the wait just as pop() without a value does.
        back->click();
        QVERIFY(!QCoro::waitFor(second).has_value());
        QCOMPARE(m_nav->depth(), 1);
        // The first route has no back button and cannot be popped.
        QVERIFY(!m_nav->home()->findChild<QToolButton *>(QStringLiteral("backButton"))->isVisible());
        // Returns false and leaves the home in place, so the stack is not emptied this way.
        QVERIFY(!m_nav->pop());
    }

    void poppedPageIsUnmountedAtOnceAndDeletedLater()
    {
        // open() is for callers that do not wait for a result, so there is no task to hold.
        m_nav->open(namedPage(QStringLiteral("a")));
        QPointer<QWidget> page = m_nav->currentPage();
        QVERIFY(ui::Navigator::isMounted(page));
        m_nav->pop();
        // The page outlives the pop for a moment, so code still running in one of its handlers
        // does not lose its object. isMounted() already says no, which is what such code can ask
        // before it touches the screen.
        QVERIFY(page);
        QVERIFY(!ui::Navigator::isMounted(page));
        settle();
        // The guarded pointer has turned null: settle() carried out the deferred deletion.
        QVERIFY(!page);
    }

    void popUntilNamed_data()
    {
        QTest::addColumn<bool>("withHub");
        QTest::addColumn<QString>("expectedTop");
        QTest::addColumn<int>("expectedDepth");
        // Depth 2 is the home and the hub; without a hub the search ends at the home, with depth
        // 1.
        QTest::newRow("hub-two-levels-down") << true << QStringLiteral("hub") << 2;
        QTest::newRow("no-hub-goes-to-first") << false << QStringLiteral("home") << 1;
    }
    void popUntilNamed()
    {
        QFETCH(bool, withHub);
        QFETCH(QString, expectedTop);
        QFETCH(int, expectedDepth);
        // The second argument names the route and is separate from the page's object name "hub".
        // In the other row it stays empty, so the search finds no match.
        auto hub = m_nav->push(namedPage(QStringLiteral("hub")), withHub ? QStringLiteral("tripHome") : QString());
        auto list = m_nav->push(namedPage(QStringLiteral("timelines")));
        auto thread = m_nav->push(namedPage(QStringLiteral("thread")));
        // Four pages are on the stack here. With the hub named two are closed, otherwise three.
        m_nav->popUntilNamed(QStringLiteral("tripHome"));
        QCOMPARE(m_nav->depth(), expectedDepth);
        QCOMPARE(m_nav->currentPage()->objectName(), expectedTop);
        // Pages closed on the way down end their waits with nothing. The hub's task is not
        // awaited, as in one of the rows its page is still open.
        QVERIFY(!QCoro::waitFor(thread).has_value());
        QVERIFY(!QCoro::waitFor(list).has_value());
    }

    void homeIsSwappedBeneathOpenPages()
    {
        // A guarded pointer, because the old home is deleted while the test runs.
        QPointer<QWidget> oldHome = m_nav->home();
        m_nav->open(namedPage(QStringLiteral("account")));
        m_nav->setHome(namedPage(QStringLiteral("signIn")));
        // Still two: the new home takes the place of the old one at the bottom and the open page
        // stays on top.
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("account"));
        // Covered by the account page, so it must not show until popToFirst() uncovers it.
        QVERIFY(m_nav->home()->isHidden());
        settle();
        QVERIFY(!oldHome);
        m_nav->popToFirst();
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("signIn"));
        QVERIFY(m_nav->currentPage()->isVisible());
    }

    void destroyedNavigatorReleasesWaiters()
    {
        auto task = m_nav->push(namedPage(QStringLiteral("a")));
        delete m_nav;
        // cleanup() deletes this pointer again, which would be a second deletion if it were not
        // null.
        m_nav = nullptr;
        // Without an answer from the dying navigator this await would not return.
        QVERIFY(!QCoro::waitFor(task).has_value());
    }

    void snackBarsShowOneAfterAnother()
    {
        auto *host = m_nav->snackBars();
        // Shortened before the first message, so that both run out within the test instead of
        // after 4 s each.
        host->setStandardDuration(30ms);
        QSignalSpy shown(host, &ui::SnackBarHost::messageShown);
        QSignalSpy hidden(host, &ui::SnackBarHost::messageHidden);
        // Any widget of a page will do as the context; the message goes to the snack bars of the
        // navigator it sits in.
        ui::showSnackBar(m_nav->home(), QStringLiteral("first"));
        ui::showSnackBar(m_nav->home(), QStringLiteral("<b>second</b>"));
        QCOMPARE(host->currentText(), QStringLiteral("first"));
        // Counts the messages still waiting, without the one on show.
        QCOMPARE(host->pendingCount(), 1);
        QCOMPARE(shown.count(), 1);
        QVERIFY(hidden.wait());
        QCOMPARE(hidden.at(0).at(0).toString(), QStringLiteral("first"));
        // The second message is already up by the time the wait for the first one's end returns,
        // so the queue leaves no gap.
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("<b>second</b>"));
        auto *label = host->findChild<QLabel *>(QStringLiteral("snackBarText"));
        // The tags must appear as typed; with Qt's automatic format the text would turn bold.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(host->isVisible());
        QVERIFY(hidden.wait());
        // With the queue empty the host hides itself instead of leaving an empty bar.
        QVERIFY(!host->isVisible());
    }

    void snackBarDurations()
    {
        auto *host = m_nav->snackBars();
        QCOMPARE(host->standardDuration(), 4000ms);
        ui::showSnackBar(m_nav->home(), QStringLiteral("standard"));
        QCOMPARE(host->currentDuration(), 4000ms);
        ui::showSnackBar(m_nav->home(), QStringLiteral("longer"), 4s);
        // Ends the message on show ahead of its time, which brings up the queued one at once.
        host->dismissCurrent();
        QCOMPARE(host->currentText(), QStringLiteral("longer"));
        QCOMPARE(host->currentDuration(), 4000ms);
    }

    void snackBarFromPoppedPageIsDropped()
    {
        m_nav->open(namedPage(QStringLiteral("a")));
        QWidget *page = m_nav->currentPage();
        // Added while the page is open; after the pop it still exists, because the page is deleted
        // later, but it no longer belongs to a shown page.
        auto *child = new QLabel(page);
        m_nav->pop();
        // Code that resumes after its page was closed may still report something, and such a
        // message must not appear over another page.
        ui::showSnackBar(child, QStringLiteral("late"));
        QVERIFY(m_nav->snackBars()->currentText().isEmpty());
        // No context at all is accepted and shows nothing.
        ui::showSnackBar(nullptr, QStringLiteral("nobody"));
        QVERIFY(m_nav->snackBars()->currentText().isEmpty());
    }

    void modalAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("hasValue");
        // "finish" and "panel" end with a value, the other rows with none.
        QTest::newRow("finish") << QStringLiteral("finish") << true;
        QTest::newRow("dismiss") << QStringLiteral("dismiss") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
        QTest::newRow("escape-to-field") << QStringLiteral("escape-field") << false;
        QTest::newRow("scrim-click") << QStringLiteral("scrim") << false;
        QTest::newRow("panel-click-stays") << QStringLiteral("panel") << true;
        QTest::newRow("page-popped") << QStringLiteral("pop") << false;
    }
    void modalAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, hasValue);
        // A page of its own rather than the home, because one row pops it with the sheet still
        // open.
        m_nav->open(namedPage(QStringLiteral("a")));
        QWidget *page = m_nav->currentPage();
        auto *field = new QLineEdit;
        // The sheet is up before this returns, so it can be found and used while the task waits.
        // The sheet takes over `field`.
        auto task = ui::showModalSheet(page, field);
        auto *modal = page->findChild<ui::Modal *>();
        QVERIFY(modal && modal->isVisible());
        // Lets content find the sheet around it, for instance to close it, without being handed a
        // pointer.
        QCOMPARE(ui::Modal::of(field), modal);
        field->setText(QStringLiteral("typed"));
        // The value passed to finish() becomes the result, while the other ways out give none.
        // With "escape-field" the key goes to the line edit and has to reach the sheet from there.
        // The click at (5, 5) lands on the scrim, near the top left corner and away from the
        // panel.
        if (how == QLatin1String("finish"))
            modal->finish(QStringLiteral("saved"));
        else if (how == QLatin1String("dismiss"))
            modal->dismiss();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(modal, Qt::Key_Escape);
        else if (how == QLatin1String("escape-field"))
            QTest::keyClick(field, Qt::Key_Escape);
        else if (how == QLatin1String("scrim"))
            QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == QLatin1String("panel")) {
            // A click inside the panel must not count as one on the scrim, so the sheet is
            // expected to stay until finish() is called.
            QTest::mouseClick(modal, Qt::LeftButton, {}, modal->panel()->geometry().center());
            QVERIFY(modal->isVisible());
            modal->finish(QStringLiteral("saved"));
        } else
            m_nav->pop();
        // Guards the field across the await: callers read their inputs after the answer, so the
        // content may be deleted only later.
        QPointer<QLineEdit> guard(field);
        const auto result = QCoro::waitFor(task);
        QCOMPARE(result.has_value(), hasValue);
        if (hasValue) {
            QCOMPARE(result->toString(), QStringLiteral("saved"));
            // The content can still be read right after the await.
            QVERIFY(guard);
            QCOMPARE(guard->text(), QStringLiteral("typed"));
        }
        settle();
        // Checked for all the rows: however the sheet was closed, its content must go.
        QVERIFY(!guard);
    }

    // The sheet covers its page with a scrim; the panel takes the height of its content up to
    // most of the page, its action row stays in view, and the first field has the focus.
    void sheetFitsItsContentOverAScrim_data()
    {
        // Two fields fit the panel whole; forty do not and must scroll inside it.
        QTest::addColumn<int>("fields");
        QTest::addColumn<QSize>("window");
        QTest::newRow("short-large-window") << 2 << QSize(1280, 900);
        QTest::newRow("long-large-window") << 40 << QSize(1280, 900);
        QTest::newRow("long-small-window") << 40 << QSize(800, 600);
    }
    void sheetFitsItsContentOverAScrim()
    {
        QFETCH(int, fields);
        QFETCH(QSize, window);
        m_nav->resize(window);
        QWidget *page = m_nav->home();
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // Stands ahead of the fields on purpose, to show that the focus goes to the first field
        // and not to the first widget that could take it.
        auto *button = new QPushButton(QStringLiteral("Pick a date"));
        column->addWidget(button);
        QList<QLineEdit *> boxes;
        for (int i = 0; i < fields; ++i) {
            boxes.append(new QLineEdit);
            column->addWidget(boxes.last());
        }
        // Built by hand rather than by showModalSheet(), so that an action can be added before it
        // runs.
        auto *modal = new ui::Modal(page, ui::Modal::Kind::Sheet);
        modal->setContent(content);
        QPushButton *save = modal->addAction(QStringLiteral("Save"), true);
        // Starts the sheet; the task ends with nothing when dismiss() is called at the end.
        auto task = modal->run();
        QTRY_VERIFY(modal->isVisible());
        // Lets the layouts settle, as the sizes below depend on them.
        settle();

        QCOMPARE(modal->geometry(), page->rect());
        const QRect panel = modal->panel()->geometry();
        // The sheet is docked to the bottom edge, whatever its height.
        QCOMPARE(panel.bottom(), page->rect().bottom());
        // The limit is 92 percent of the page in whole numbers: a page 900 high allows 900 * 92 /
        // 100 = 828, one 600 high allows 552.
        QVERIFY(panel.height() <= page->height() * 92 / 100);
        // On wide windows the panel stops growing at 640 instead of spanning the page.
        QVERIFY(panel.width() <= 640);
        // A short body must not be squeezed into scrolling. A long one must use the room up to the
        // limit, less one pixel for rounding.
        if (fields == 2)
            QVERIFY2(content->height() >= content->sizeHint().height(), "a short body is shown whole");
        else
            QVERIFY(panel.height() >= page->height() * 92 / 100 - 1);
        // Save stays inside the panel, below the body.
        const QRect saveRect(save->mapTo(modal->panel(), QPoint(0, 0)), save->size());
        // Checked in the panel's own coordinates, which is why the button's corner is mapped
        // first.
        QVERIFY(modal->panel()->rect().contains(saveRect));
        QCOMPARE(m_nav->focusWidget(), static_cast<QWidget *>(boxes.first()));

        // Tab goes round the sheet's own widgets only.
        for (int i = 0; i < fields + 3; ++i) {
            // One press more than the date button, the fields and Save together, so the focus has
            // to pass the last of them and come round.
            QTest::keyClick(m_nav->focusWidget(), Qt::Key_Tab);
            QVERIFY(modal->isAncestorOf(m_nav->focusWidget()));
        }
        modal->dismiss();
        QVERIFY(!QCoro::waitFor(task));
    }

    // A wheel turn over a field without the focus scrolls the form; with the focus it changes
    // the field.
    void wheelChangesOnlyAFocusedField_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("combo") << QStringLiteral("combo");
        QTest::newRow("spin") << QStringLiteral("spin");
        QTest::newRow("date") << QStringLiteral("date");
    }
    void wheelChangesOnlyAFocusedField()
    {
        QFETCH(QString, kind);
        // Placed on the page by hand: the view is 200 high and its form at least 1200, so there is
        // plenty to scroll.
        auto *area = new QScrollArea(m_nav->home());
        area->setGeometry(0, 0, 300, 200);
        area->setWidgetResizable(true);
        auto *form = new QWidget;
        form->setMinimumHeight(1200);
        auto *column = new QVBoxLayout(form);
        QWidget *field = nullptr;
        // Reads the field as text, so the checks below are the same for the three kinds.
        std::function<QString()> value;
        if (kind == QLatin1String("combo")) {
            auto *combo = new QComboBox;
            combo->addItems({QStringLiteral("Hotel"), QStringLiteral("Rental"), QStringLiteral("Other")});
            value = [combo] { return combo->currentText(); };
            field = combo;
        } else if (kind == QLatin1String("spin")) {
            auto *spin = new QSpinBox;
            // Away from the lowest value, 0, so that a turn downwards has somewhere to go.
            spin->setValue(5);
            value = [spin] { return spin->text(); };
            field = spin;
        } else {
            auto *date = new QDateEdit(QDate(2025, 6, 1));
            date->setCurrentSection(QDateTimeEdit::DaySection);
            value = [date] { return date->date().toString(Qt::ISODate); };
            field = date;
        }
        column->addWidget(field);
        column->addStretch();
        area->setWidget(form);
        area->show();
        // A place for the focus to go, so that the field under test starts without it.
        auto *other = new QLineEdit(m_nav->home());
        other->move(0, 250);
        other->show();
        m_nav->activateWindow();
        // A widget gets the focus only in an active window; without this wait the later hasFocus()
        // could fail for no fault of the field.
        QVERIFY(QTest::qWaitForWindowActive(m_nav));
        other->setFocus();
        settle();
        // Wheel focus is Qt's default for these classes and would hand the field the focus at the
        // first turn. The kit must have changed it by now, though the test made plain Qt widgets.
        QVERIFY(field->focusPolicy() != Qt::WheelFocus);

        const QString before = value();
        const auto turn = [&] {
            const QPointF at = field->rect().center();
            // The -120 is one notch downwards. Sent straight to the field, the event goes on to
            // the parents when the field ignores it, and so reaches the scroll area.
            QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(field, &wheel);
        };
        turn();
        QCOMPARE(value(), before);
        // The turn was passed on to the form, not merely swallowed.
        QVERIFY(area->verticalScrollBar()->value() > 0);

        field->setFocus();
        QVERIFY(field->hasFocus());
        // A focused combo or spin box takes the turn (a date edit steps only a selected section,
        // which an offscreen focus does not select, so it is checked unfocused only).
        if (kind == QLatin1String("date"))
            return;
        // The same notch now moves the combo box from "Hotel" to "Rental" and the spin box from 5
        // to 4.
        turn();
        QVERIFY(value() != before);
    }

    // An ampersand in a text of the program or the server is shown as written, never as a
    // shortcut marker.
    void buttonTextsKeepTheirAmpersands()
    {
        const QString text = QStringLiteral("Pick date & time");
        auto *modal = new ui::Modal(m_nav->home());
        auto *segments = new ui::SegmentedControl(m_nav->home());
        // One button from each of the kit's four ways to make one from a text; a new one belongs
        // in this list.
        const QList<QAbstractButton *> buttons = {ui::filledButton(text, m_nav->home()),
                                                  ui::outlinedButton(text, QString(), m_nav->home()),
                                                  modal->addAction(text, true), segments->addSegment(text, 1)};
        for (QAbstractButton *button : buttons) {
            // An empty sequence means that Qt found no shortcut in the text.
            QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
            // A button holds the text as "Pick date && time", since Qt draws a doubled ampersand
            // as one. Undoing the doubling must give the original text back.
            QCOMPARE(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")), text);
        }
        // This modal was not run, so no answer ends it; it is deleted by hand.
        delete modal;
    }

    // A snack bar lies over the page's controls without taking their clicks.
    void snackBarLetsClicksThrough()
    {
        QWidget *page = m_nav->home();
        auto *button = new QPushButton(QStringLiteral("Under"), page);
        // Fills the page, so wherever the bar appears the button lies beneath it.
        button->setGeometry(0, 0, page->width(), page->height());
        button->show();
        QSignalSpy clicked(button, &QPushButton::clicked);
        ui::showSnackBar(page, QStringLiteral("Saved"));
        auto *bar = m_nav->snackBars();
        QTRY_VERIFY(bar->isVisible());
        const QPoint onBar = bar->geometry().center();
        // Makes sure the point is over the button too; otherwise a missing click would say nothing
        // about the bar.
        QVERIFY(button->rect().contains(button->mapFrom(m_nav, onBar)));
        // Sent to the window and not to a widget, so that Qt itself picks the receiver by
        // position. A click sent to the button would pass the bar by in any case.
        QTest::mouseClick(m_nav->windowHandle(), Qt::LeftButton, {}, onBar);
        QTRY_COMPARE(clicked.count(), 1);
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << QStringLiteral("confirmButton") << true;
        QTest::newRow("cancel") << QStringLiteral("cancelButton") << false;
        // An empty button name stands for closing the dialog without pressing either.
        QTest::newRow("dismissed") << QString() << false;
    }
    void confirmAnswers()
    {
        QFETCH(QString, button);
        QFETCH(bool, expected);
        QWidget *page = m_nav->home();
        // The item's name contains tags, so the text shows whether the dialog takes it as plain
        // text.
        auto task = ui::confirm(page, QStringLiteral("Delete?"), QStringLiteral("<i>Tent</i> goes."),
                                QStringLiteral("Delete"), ui::ConfirmStyle::Destructive);
        auto *modal = page->findChild<ui::Modal *>(QStringLiteral("confirmDialog"));
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>(QStringLiteral("confirmText"))->textFormat(), Qt::PlainText);
        QCOMPARE(modal->findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(), QStringLiteral("Cancel"));
        // A dialog closed without an answer counts as a no: the caller gets false and is not left
        // waiting.
        if (button.isEmpty())
            modal->close();
        else
            modal->findChild<QPushButton *>(button)->click();
        QCOMPARE(QCoro::waitFor(task), expected);
    }

    void datePickerKeepsToItsRange()
    {
        QWidget *page = m_nav->home();
        // The starting date lies before the earliest one allowed, 2020-01-01, so the calendar must
        // open on that instead.
        auto task = ui::pickDate(page, QDate(2019, 5, 1), QDate(2020, 1, 1), QDate(2035, 1, 1));
        auto *calendar = page->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2035, 1, 1));
        // Too late by five years; the selection is held at the last allowed day.
        calendar->setSelectedDate(QDate(2040, 1, 1));
        QCOMPARE(calendar->selectedDate(), QDate(2035, 1, 1));
        // Within the range, so it is kept, and OK returns it.
        calendar->setSelectedDate(QDate(2026, 7, 4));
        page->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QCOMPARE(QCoro::waitFor(task), std::optional<QDate>(QDate(2026, 7, 4)));
        // Clears the first dialog away, so that the search by name below finds the second one.
        settle();

        auto dismissed = ui::pickDate(page, QDate(2026, 1, 1), QDate(2020, 1, 1), QDate(2035, 1, 1));
        page->findChild<ui::Modal *>(QStringLiteral("datePicker"))->dismiss();
        // Dismissing gives no date, which differs from confirming the one first shown.
        QVERIFY(!QCoro::waitFor(dismissed).has_value());
    }

    void timePickerGivesTheTime()
    {
        QWidget *page = m_nav->home();
        // The picker opens on the time it is given and returns the edited one after OK.
        auto task = ui::pickTime(page, QTime(14, 30));
        auto *edit = page->findChild<QTimeEdit *>(QStringLiteral("timeEdit"));
        QCOMPARE(edit->time(), QTime(14, 30));
        edit->setTime(QTime(7, 5));
        page->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QCOMPARE(QCoro::waitFor(task), std::optional<QTime>(QTime(7, 5)));
        // As with the dates: the finished dialog has to go before the next is looked up.
        settle();

        // An invalid time is accepted as the start, for fields that have none yet.
        auto cancelled = ui::pickTime(page, QTime());
        // The button is searched for inside this dialog, since other dialogs use the same name.
        page->findChild<ui::Modal *>(QStringLiteral("timePicker"))
            ->findChild<QPushButton *>(QStringLiteral("cancelButton"))
            ->click();
        QVERIFY(!QCoro::waitFor(cancelled).has_value());
    }

    void switchIsControlledWhenAsked()
    {
        // By default a click flips the switch and reports the new state.
        ui::Switch free;
        QSignalSpy asked(&free, &ui::Switch::changeRequested);
        free.click();
        QVERIFY(free.isChecked());
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toBool(), true);

        ui::Switch held;
        // A controlled switch leaves its state to its owner: a click only asks, with the value it
        // would change to, and the owner answers with setChecked().
        held.setControlled(true);
        QSignalSpy heldAsked(&held, &ui::Switch::changeRequested);
        held.click();
        QVERIFY(!held.isChecked());
        QCOMPARE(heldAsked.at(0).at(0).toBool(), true);
        held.setChecked(true);
        held.click();
        QVERIFY(held.isChecked());
        // The second request carries false, for switching off. It is also the second entry in the
        // list, so setChecked(true) in between raised no request of its own.
        QCOMPARE(heldAsked.at(1).at(0).toBool(), false);
    }

    // A switch row's texts are measured and painted as plain wrapping labels in the same place would
    // be: the row is as tall at each width, and every pixel is the same.
    void switchRowTextsLookAsPlainLabels_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("width");
        // Run with and without a sheet on the frame, because the sheet gives title and subtitle
        // different fonts and so different heights.
        QTest::addColumn<bool>("styled");
        const QString longText = QStringLiteral("Off by default \u2014 inventory is private unless you opt in. When on, "
                                                "members see it as your separate list.");
        for (const int width : {140, 260, 420, 900}) {
            for (const bool styled : {false, true}) {
                const char *look = styled ? "styled" : "plain";
                QTest::addRow("long-%d-%s", width, look) << longText << width << styled;
                QTest::addRow("none-%d-%s", width, look) << QString() << width << styled;
                // Holds tags and an ampersand, both of which have to be shown as written.
                QTest::addRow("markup-%d-%s", width, look) << QStringLiteral("<b>not bold</b> & more") << width << styled;
            }
        }
    }

    void switchRowTextsLookAsPlainLabels()
    {
        QFETCH(QString, subtitle);
        QFETCH(int, width);
        QFETCH(bool, styled);
        const QString title = QStringLiteral("Share this list with the trip");
        // The row as it would be with plain labels.
        const auto plainRow = [&] {
            auto *row = new QWidget;
            auto *layout = new QHBoxLayout(row);
            // These margins and spacings are what a SwitchRow must come to: 6 above and below, 12
            // before the switch and 2 between the texts. A change in the row's spacing has to be
            // made here as well.
            layout->setContentsMargins(0, 6, 0, 6);
            layout->setSpacing(12);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            for (const QString &text : {title, subtitle}) {
                // Without a subtitle there is no second label, so the 2 px between the texts
                // disappear too.
                if (text.isEmpty())
                    continue;
                auto *label = new QLabel(text, row);
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
                if (text == subtitle)
                    label->setProperty("role", QStringLiteral("secondary"));
                texts->addWidget(label);
            }
            // The stretch gives the texts whatever width the switch leaves, which decides where
            // they wrap.
            layout->addLayout(texts, 1);
            layout->addWidget(new ui::Switch(row), 0, Qt::AlignVCenter);
            return row;
        };
        QWidget frames[2];
        // Index 0 is the kit's row and index 1 the plain one, which gets its parent on the next
        // line.
        QWidget *rows[2] = {new ui::SwitchRow(title, subtitle, &frames[0]), plainRow()};
        rows[1]->setParent(&frames[1]);
        QImage pictures[2];
        int heights[2] = {};
        // The sheet goes on before the row is measured, as it changes the fonts. The frames are
        // not shown; grab() paints a hidden widget as well.
        for (int k = 0; k < 2; ++k) {
            if (styled)
                frames[k].setStyleSheet(QStringLiteral("QLabel { color: #222; font-size: 15px; font-weight: 600; }\n"
                                                       "QLabel[role=\"secondary\"] { color: #777; font-size: 13px; font-weight: 400; }"));
            heights[k] = rows[k]->heightForWidth(width);
            rows[k]->setGeometry(0, 0, width, heights[k]);
            frames[k].resize(width, heights[k]);
            pictures[k] = rows[k]->grab().toImage();
        }
        // A widget whose height does not depend on its width answers -1, and two such answers
        // would be equal; this rules that out.
        QVERIFY(heights[0] > 0);
        QCOMPARE(heights[0], heights[1]);
        QCOMPARE(pictures[0], pictures[1]);
        // The texts are shown as they are.
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("switchRowTitle"))->text(), title);
        if (!subtitle.isEmpty())
            QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("switchRowSubtitle"))->text(), subtitle);
    }

    void segmentedControlSelectsOne()
    {
        ui::SegmentedControl control;
        control.addSegment(QStringLiteral("Sign in"), 0);
        control.addSegment(QStringLiteral("Claim"), 1);
        control.addSegment(QStringLiteral("Sign up"), 2);
        // The segment added first is selected without a click.
        QCOMPARE(control.currentIndex(), 0);
        QSignalSpy activated(&control, &ui::SegmentedControl::activated);
        QSignalSpy changed(&control, &ui::SegmentedControl::currentIndexChanged);
        control.segment(2)->click();
        QCOMPARE(control.currentIndex(), 2);
        // The value is the one given to addSegment(). It equals the position here, but the two are
        // asked for separately.
        QCOMPARE(control.currentValue().toInt(), 2);
        QCOMPARE(activated.count(), 1);
        QVERIFY(control.segment(2)->isChecked());
        // Choosing one segment releases the one chosen before.
        QVERIFY(!control.segment(0)->isChecked());
        control.segment(2)->click();
        // Clicking the selected segment again is no change, so currentIndexChanged stays at one.
        QCOMPARE(changed.count(), 1);
        // Selects by value, and the true it returns confirms that a segment has that value.
        QVERIFY(control.setCurrentValue(1));
        // Between them, the repeated click and setCurrentValue() raised `activated` once more,
        // whereas the index changed a second time only through the latter.
        QCOMPARE(activated.count(), 2);
        QCOMPARE(changed.count(), 2);
        QVERIFY(control.segment(1)->isChecked());
    }

    void loadSwitchPrecedence_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        // A retry that is under way hides the old error, so loading wins when both are set.
        QTest::newRow("loading-beats-error") << true << QStringLiteral("boom") << QStringLiteral("spinner");
        QTest::newRow("error") << false << QStringLiteral("Request failed (500)") << QStringLiteral("error");
        QTest::newRow("content") << false << QString() << QStringLiteral("content");
    }
    void loadSwitchPrecedence()
    {
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        ui::LoadSwitch loader(new QLabel(QStringLiteral("content")));
        loader.show();
        // A null string becomes no error at all. The test is isNull() and not isEmpty(), so an
        // error with an empty text would still count as one.
        loader.setState(loading, error.isNull() ? std::nullopt : std::optional<QString>(error));
        auto *spinner = loader.findChild<QWidget *>(QStringLiteral("loadingSpinner"));
        // The error page is made only when there is an error to show.
        auto *text = loader.findChild<QLabel *>(QStringLiteral("loadErrorText"));
        QCOMPARE(spinner->isVisible(), shown == QLatin1String("spinner"));
        // The label may not exist in the other rows, so the pointer is tested before its
        // visibility.
        QCOMPARE(text && text->isVisible(), shown == QLatin1String("error"));
        QCOMPARE(loader.content()->isVisible(), shown == QLatin1String("content"));
        if (shown == QLatin1String("error")) {
            QCOMPARE(text->text(), error);
            QCOMPARE(text->textFormat(), Qt::PlainText);
            // The switch does not load anything itself; it reports the wish and leaves the loading
            // to its owner.
            QSignalSpy retry(&loader, &ui::LoadSwitch::retryRequested);
            loader.findChild<QPushButton *>(QStringLiteral("retryButton"))->click();
            QCOMPARE(retry.count(), 1);
        }
    }

    // An error shown after the switch showed its content fills the switch, takes its text as plain
    // text and offers "Retry"; showing another error reuses the one page.
    void loadSwitchShowsALateErrorInPlace()
    {
        ui::LoadSwitch loader(new QLabel(QStringLiteral("content")));
        loader.resize(320, 480);
        loader.show();
        // Puts the content up first, so that the error page is made while the switch is already on
        // show and has its size.
        loader.showContent();
        settle();
        QVERIFY(loader.content()->isVisible());

        loader.showError(QStringLiteral("<b>Server down</b>"));
        auto *text = loader.findChild<QLabel *>(QStringLiteral("loadErrorText"));
        QVERIFY(text);
        QVERIFY(text->isVisible());
        QVERIFY(!loader.content()->isVisible());
        QCOMPARE(text->text(), QStringLiteral("<b>Server down</b>"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        settle();
        // The page that holds the label must cover the whole 320 by 480, although no resize
        // follows its creation.
        QCOMPARE(text->parentWidget()->geometry(), loader.rect());
        auto *retry = loader.findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisible());
        QSignalSpy retried(&loader, &ui::LoadSwitch::retryRequested);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retried.count(), 1);

        loader.showLoading();
        // Loading hides the error page but keeps it, so `text` stays valid for the checks that
        // follow.
        QVERIFY(!text->isVisible());
        QVERIFY(loader.findChild<QWidget *>(QStringLiteral("loadingSpinner"))->isVisible());
        loader.showError(QStringLiteral("Request failed (500)"));
        // One label after two errors: the page was given the new text and not built again.
        QCOMPARE(loader.findChildren<QLabel *>(QStringLiteral("loadErrorText")).size(), 1);
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), QStringLiteral("Request failed (500)"));
        loader.showContent();
        QVERIFY(loader.content()->isVisible());
        QVERIFY(!text->isVisible());
    }

    void busyButtonSwapsItsLabelForASpinner()
    {
        ui::BusyButton button(QStringLiteral("Sign in"));
        button.resize(200, 52);
        button.show();
        button.setBusy(true);
        QVERIFY(!button.isEnabled());
        QVERIFY(button.isShowingSpinner());
        // The label is taken away so that it does not show behind the spinner. The button
        // remembers it and puts it back when the work ends.
        QVERIFY(button.text().isEmpty());
        button.setBusy(false);
        QVERIFY(button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("Sign in"));
        QVERIFY(!button.isShowingSpinner());

        // A button that is hidden while busy (a view that is not shown) still ends its spinner.
        button.hide();
        button.setBusy(true);
        button.setBusy(false);
        button.show();
        QVERIFY(!button.isShowingSpinner());
        // Looked at after the button is shown, because showing a parent also shows children that
        // were not hidden themselves; a spinner left unhidden would appear now.
        QVERIFY(!button.findChild<QWidget *>(QStringLiteral("busySpinner"))->isVisible());
        QCOMPARE(button.text(), QStringLiteral("Sign in"));

        ui::BusyButton plain(QStringLiteral("Reset password"));
        // Without the spinner a busy button is still disabled, but it keeps its label.
        plain.setShowsSpinner(false);
        plain.show();
        plain.setBusy(true);
        QVERIFY(!plain.isEnabled());
        QCOMPARE(plain.text(), QStringLiteral("Reset password"));
        QVERIFY(!plain.isShowingSpinner());
    }

    void textFieldLabelFloatsWhenFilled()
    {
        ui::TextField field(QStringLiteral("Email"));
        field.show();
        auto *floating = field.findChild<QLabel *>(QStringLiteral("textFieldLabel"));
        // While the field is empty its name is the placeholder and the label above is blank, so
        // the name appears once in either state.
        QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("Email"));
        QVERIFY(floating->text().isEmpty());
        field.setText(QStringLiteral("a@b.c"));
        QCOMPARE(floating->text(), QStringLiteral("Email"));
        // The name has moved to the label; left in both places it would come back below it when
        // the text is cleared.
        QVERIFY(field.lineEdit()->placeholderText().isEmpty());
        QSignalSpy submitted(&field, &ui::TextField::submitted);
        // Return in the line edit is passed on as the field's own signal, so a form need not reach
        // inside for it.
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
    }

    // A page's floating button shows at the bottom right of the body whether it was set while the
    // page was being made or on a page already shown, and follows the page when it is resized.
    void floatingButtonSitsAtTheBottomRight_data()
    {
        // Whether the button is set before or after the page is opened; the position must come out
        // the same.
        QTest::addColumn<bool>("beforeOpen");
        QTest::newRow("set-while-the-page-is-made") << true;
        QTest::newRow("set-on-a-shown-page") << false;
    }
    void floatingButtonSitsAtTheBottomRight()
    {
        QFETCH(bool, beforeOpen);
        auto *page = new ui::Page;
        page->setTitle(QStringLiteral("Trip"));
        page->setBody(new QScrollArea);
        auto *button = new QPushButton(ui::icon(QStringLiteral("add")), QStringLiteral("Add item"));
        QSignalSpy clicked(button, &QPushButton::clicked);
        if (beforeOpen)
            page->setFloatingButton(button);
        m_nav->open(page, QStringLiteral("page"));
        settle();
        if (!beforeOpen)
            page->setFloatingButton(button);
        QCOMPARE(page->floatingButton(), button);
        QVERIFY(button->isVisible());
        // Set by the page, not by the test: the button was made as an ordinary one.
        QCOMPARE(button->property("variant").toString(), QStringLiteral("floating"));
        // A failed QCOMPARE in here leaves only the lambda, so the test asks currentTestFailed()
        // after each call and stops there itself.
        const auto checkPlaced = [page, button] {
            const QWidget *area = button->parentWidget();
            QCOMPARE(area->objectName(), QStringLiteral("pageBodyArea"));
            QCOMPARE(area->geometry().bottom(), page->height() - 1);
            const QSize size = button->sizeHint().expandedTo(QSize(56, 56));
            // The button takes its preferred size, at least 56 by 56, and keeps 16 from both
            // edges. With a hint of 120 by 40 in an area of 400 by 544 it becomes 120 by 56 and
            // sits at x = 264, y = 472.
            QCOMPARE(button->geometry(), QRect(area->width() - size.width() - 16, area->height() - size.height() - 16,
                                               size.width(), size.height()));
        };
        checkPlaced();
        if (QTest::currentTestFailed())
            return;
        // Larger both ways, so a button that kept its old position would fail either coordinate.
        m_nav->resize(520, 700);
        settle();
        checkPlaced();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void refreshRunsOnceAtATime()
    {
        auto *page = qobject_cast<ui::Page *>(m_nav->home());
        int runs = 0;
        // Takes 20 ms, so that the second refresh() below comes while the first is still under
        // way. The counter is captured by reference and outlives the run, as the test waits for
        // its end.
        page->setRefreshHandler([&runs]() -> QCoro::Task<void> {
            ++runs;
            QTimer timer;
            timer.start(20ms);
            co_await timer;
        });
        auto *button = page->findChild<QToolButton *>(QStringLiteral("refreshButton"));
        QVERIFY(button && button->isVisible());
        QSignalSpy finished(page, &ui::Page::refreshFinished);
        page->refresh();
        QVERIFY(page->isRefreshing());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("refreshSpinner"))->isVisible());
        // Ignored, not queued: the count after the end is still one.
        page->refresh();
        QVERIFY(finished.wait());
        QCOMPARE(runs, 1);
        QVERIFY(!page->isRefreshing());
        // The button gives way to the spinner during a refresh and must be back for the next one.
        QVERIFY(button->isVisible());
    }

    void imagesAreDecodedAndShapedOffTheGuiThread()
    {
        // Written by the shaping function on its thread and read after the await, when that has
        // finished.
        QThread *shapedOn = nullptr;
        ui::ImageShape shape = [&shapedOn](const QImage &image) {
            shapedOn = QThread::currentThread();
            return ui::coverDownscaled(image, QSize(16, 16));
        };
        // Starting from 64 by 48, the square of 16 is covered at one third, the larger of 16/64
        // and 16/48; that gives 21.3 by 16, kept as 21 by 16.
        QCoro::Task<QImage> decoding = ui::decodeImage(pngOf(Qt::red, QSize(64, 48)), std::move(shape));
        const QImage image = QCoro::waitFor(decoding);
        QVERIFY(shapedOn);
        QVERIFY(shapedOn != QThread::currentThread());
        // Scaled down to cover the square, proportions kept; a small image is left as it is.
        QCOMPARE(image.size(), QSize(21, 16));
        QCOMPARE(image.pixelColor(10, 8), QColor(Qt::red));
        QCOMPARE(ui::coverDownscaled(image, QSize(100, 100)).size(), QSize(21, 16));
        // Bytes that cannot be decoded end in a null image, not in an exception.
        QVERIFY(QCoro::waitFor(ui::decodeImage(QByteArray("not an image"))).isNull());
    }

    void aRemoteImageReachesItsRowWithoutTheGuiThreadDecodingIt()
    {
        ui::RemoteImages images;
        int fetches = 0;
        const QByteArray bytes = pngOf(Qt::blue, QSize(40, 40));
        // Counts its calls and has the bytes ready at once, so decoding is the one thing left to
        // wait for.
        const ui::RemoteImages::Fetch fetch = [&fetches, bytes]() -> QCoro::Task<QByteArray> {
            ++fetches;
            co_return bytes;
        };
        QObject row;
        // The last argument is the object the picture is for; the load watches whether it still
        // exists.
        QCoro::Task<QPixmap> loading = images.load(QStringLiteral("a"), QSize(20, 20), fetch, &row);
        // The bytes were there at once: a decode on the GUI thread would have finished the load
        // before it returned.
        QVERIFY(!loading.isReady());
        const QPixmap shown = QCoro::waitFor(loading);
        // 40 by 40 is brought down to the 20 asked for, so the picture kept is already at its
        // row's size.
        QCOMPARE(shown.size(), QSize(20, 20));
        QCOMPARE(shown.toImage().pixelColor(5, 5), QColor(Qt::blue));
        // A row made again finds it kept, and nothing is fetched again.
        QCOMPARE(images.cached(QStringLiteral("a")).size(), QSize(20, 20));
        // cached() only looks: an unknown key gives a null pixmap and starts no fetch.
        QVERIFY(images.cached(QStringLiteral("b")).isNull());
        QCOMPARE(fetches, 1);

        // Bytes that are no image, or a failed fetch, show nothing.
        const ui::RemoteImages::Fetch junk = []() -> QCoro::Task<QByteArray> { co_return QByteArray("junk"); };
        QVERIFY(QCoro::waitFor(images.load(QStringLiteral("c"), QSize(20, 20), junk, &row)).isNull());
        const ui::RemoteImages::Fetch failing = []() -> QCoro::Task<QByteArray> {
            // The co_return after it is not reached, but it makes the lambda a coroutine, so the
            // exception travels in the task instead of leaving the call itself.
            throw std::runtime_error("offline");
            co_return QByteArray();
        };
        QVERIFY(QCoro::waitFor(images.load(QStringLiteral("d"), QSize(20, 20), failing, &row)).isNull());
        // Failures are not kept, so a later load of the same key is not answered with a stored
        // blank.
        QVERIFY(images.cached(QStringLiteral("c")).isNull() && images.cached(QStringLiteral("d")).isNull());
    }

    void aRowGoneBeforeItsImageArrivesIsLeftAlone()
    {
        const QByteArray bytes = pngOf(Qt::green, QSize(30, 30));
        ui::RemoteImages images;
        // Gone while the bytes are on their way: nothing is decoded for it.
        QPromise<QByteArray> reply;
        reply.start();
        // The future lives in the lambda's capture, so `held` has to exist for as long as the
        // fetch that reads it.
        const ui::RemoteImages::Fetch held = [future = reply.future()]() -> QCoro::Task<QByteArray> {
            co_return co_await future;
        };
        auto row = std::make_unique<QObject>();
        QCoro::Task<QPixmap> first = images.load(QStringLiteral("a"), QSize(30, 30), held, row.get());
        // Destroyed before the bytes are delivered, so the load finds its row gone when it
        // resumes.
        row.reset();
        reply.addResult(bytes);
        reply.finish();
        QVERIFY(QCoro::waitFor(first).isNull());
        // Nothing is kept either, which shows that the bytes were dropped before a picture was
        // made of them.
        QVERIFY(images.cached(QStringLiteral("a")).isNull());

        // Gone while its image is being decoded: it gets nothing, the image is kept for the next.
        const ui::RemoteImages::Fetch ready = [bytes]() -> QCoro::Task<QByteArray> { co_return bytes; };
        row = std::make_unique<QObject>();
        // This fetch answers at once, so the load is already decoding when the call returns.
        QCoro::Task<QPixmap> second = images.load(QStringLiteral("b"), QSize(30, 30), ready, row.get());
        QVERIFY(!second.isReady());
        row.reset();
        QVERIFY(QCoro::waitFor(second).isNull());
        // The work was done by then, so the picture is stored although the first row got none; the
        // next row with this key finds it.
        QCOMPARE(images.cached(QStringLiteral("b")).size(), QSize(30, 30));

        // The screen (and its images) gone before the image arrives.
        auto owned = std::make_unique<ui::RemoteImages>();
        QPromise<QByteArray> late;
        late.start();
        const ui::RemoteImages::Fetch lateFetch = [future = late.future()]() -> QCoro::Task<QByteArray> {
            co_return co_await future;
        };
        // Stays alive on purpose, so that the missing RemoteImages is the only thing the load can
        // notice.
        QObject stays;
        QCoro::Task<QPixmap> third = owned->load(QStringLiteral("c"), QSize(30, 30), lateFetch, &stays);
        // The load is suspended in its fetch at this point. When it resumes it must not use the
        // destroyed object, and it ends with a null pixmap.
        owned.reset();
        late.addResult(bytes);
        late.finish();
        QVERIFY(QCoro::waitFor(third).isNull());
    }

private:
    // Made by init() and deleted by cleanup(); pages and sheets that a test leaves open go with
    // it.
    ui::Navigator *m_nav = nullptr;
};

QTEST_MAIN(UiKitTest)
#include "tst_uikit.moc"
