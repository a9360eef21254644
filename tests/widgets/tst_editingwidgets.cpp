// The shared pieces of the entry sheets: date and time boxes, the sharing choice, the e-mail
// links editor, the import report and the connection-notes card.

#include "app/core/apiclient.h"
#include "app/core/testing/recordingtransport.h"
#include "app/screens/shared/datetimeboxes.h"
#include "app/screens/shared/elidedlabel.h"
#include "app/screens/shared/emaillinkentry.h"
#include "app/screens/shared/emaillinkseditor.h"
#include "app/screens/shared/importresult.h"
#include "app/screens/shared/pendingemaillink.h"
#include "app/screens/shared/sectionheading.h"
#include "app/screens/shared/shareoverridepicker.h"
#include "app/screens/shared/syncplaceholderrow.h"
#include "engine/completion.h"
#include "platform/ui/chip.h"
#include "platform/ui/modal.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/textfield.h"
#include "tests/widgets/widgettest.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// One record serves both fake pickers. A date call leaves initialTime null and a time call leaves
// the three dates null, so m_pickerCalls keeps both kinds in a single order.
struct PickerCall
{
    QDate initialDate;
    QDate first;
    QDate last;
    QTime initialTime;
};

EmailLinkEntry link(int id, const char *label, bool imported = false)
{
    EmailLinkEntry entry;
    entry.id = id;
    entry.label = QString::fromUtf8(label);
    entry.url = u"https://example.com/" + entry.label;
    entry.imported = imported;
    return entry;
}

// Tells which controls a row was built with, hidden ones included. Only object names ending in
// Button or Chip count, so labels and layout helpers stay out; the order is that of the object
// tree and not of the places on screen.
QStringList childNames(QWidget *row)
{
    QStringList names;
    for (QWidget *child : row->findChildren<QWidget *>()) {
        if (child->objectName().endsWith(u"Button") || child->objectName().endsWith(u"Chip"))
            names << child->objectName();
    }
    return names;
}

// Takes the first dialog of that type in the tree, visible or not. A dialog that is closed but not
// yet deleted is found as well, so a test that opens a second one has to check which it got.
template<typename T>
T *findModal(QWidget *root)
{
    return root->findChild<T *>();
}

} // namespace

// init() gives each test a new window and clean records. For the date and time tests, makeBoxes()
// ties the widget to the members below: a test sets what the pickers return and what the clock
// says, then reads how the pickers were called and what was reported.
class EditingWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void twelveHourLabels_data();
    void twelveHourLabels();
    void dateTimeBoxesShowValue();
    void datePickKeepsTimeOrUsesPressTime();
    void timePickKeepsDateOrUsesToday();
    void dismissedPickerChangesNothing();

    void shareOverride();

    void elidedLabelShowsItsTextCutToItsPlace_data();
    void elidedLabelShowsItsTextCutToItsPlace();
    void elidedLabelLooksAsAQLabelOfItsCutText_data();
    void elidedLabelLooksAsAQLabelOfItsCutText();
    void sectionHeadingLooksAsABoldQLabel_data();
    void sectionHeadingLooksAsABoldQLabel();

    void linkRecords();
    void removingPendingLinkRemovesThatRowOnly();
    void linkRows();
    void addLink();
    void failedAddKeepsTypedText();
    void rowActionsWhileBusy();

    void importReport_data();
    void importReport();
    void importDialog();

    void connectionNotesFilter();
    void addConnectionNote();
    void connectionNoteCancelledOrEmpty_data();
    void connectionNoteCancelledOrEmpty();

private:
    DateTimeBoxes *makeBoxes(const std::optional<QString> &value);

    std::unique_ptr<widgettest::Window> m_window;
    QList<PickerCall> m_pickerCalls;
    // What the fake pickers return; an empty value stands for a picker that was dismissed.
    std::optional<QDate> m_pickedDate;
    std::optional<QTime> m_pickedTime;
    // Read through the clock callback whenever the widget asks, so a test can move the time while
    // a picker is open.
    QDateTime m_now;
    // An empty entry means that the value was cleared, while an empty list means that nothing was
    // reported at all.
    QList<std::optional<QString>> m_reported;
};

void EditingWidgetsTest::initTestCase()
{
    // The theme belongs to the application, so once is enough for all tests. It comes before the
    // first widget, because the size and pixel comparisons depend on the fonts and styles in
    // force.
    applyTheme(*qApp, buildTheme());
}

void EditingWidgetsTest::init()
{
    m_window = std::make_unique<widgettest::Window>();
    m_pickerCalls.clear();
    m_reported.clear();
    m_pickedDate.reset();
    m_pickedTime.reset();
    // The 33 seconds are there to be lost: a reported value ends at the minute, while a time
    // picker opens on the full 14:20:33.
    m_now = QDateTime(QDate(2025, 3, 7), QTime(14, 20, 33));
}

void EditingWidgetsTest::cleanup()
{
    // Qt Test calls this after a failed check too, so no window is carried over into the next
    // test.
    m_window.reset();
}

// The fake pickers never suspend, so a click has opened the picker, taken its answer and reported
// the new value by the time mouseClick() returns. They read m_pickedDate and m_pickedTime when
// called, so a test may set these after the boxes are made.
DateTimeBoxes *EditingWidgetsTest::makeBoxes(const std::optional<QString> &value)
{
    auto *boxes = m_window->add(new DateTimeBoxes(QStringLiteral("Departure")));
    boxes->setValue(value);
    boxes->setClock([this] { return m_now; });
    boxes->setPickers(
        [this](QWidget *, QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
            m_pickerCalls.append({initial, first, last, QTime()});
            co_return m_pickedDate;
        },
        [this](QWidget *, QTime initial) -> QCoro::Task<std::optional<QTime>> {
            m_pickerCalls.append({QDate(), QDate(), QDate(), initial});
            co_return m_pickedTime;
        });
    boxes->setOnChanged([this](std::optional<QString> v) { m_reported.append(v); });
    return boxes;
}

// The edges of the twelve-hour clock: hour 0 reads 12 AM, hour 12 reads 12 PM, and from 13 on 12
// is taken off, so 13:07 gives 1:07 PM. Minutes have two digits, the hour has no leading zero.
void EditingWidgetsTest::twelveHourLabels_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("label");
    QTest::newRow("midnight") << QTime(0, 0) << "12:00 AM";
    QTest::newRow("five-past-midnight") << QTime(0, 5) << "12:05 AM";
    QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
    QTest::newRow("afternoon") << QTime(13, 7) << "1:07 PM";
    QTest::newRow("before-noon") << QTime(11, 59) << "11:59 AM";
    QTest::newRow("last-minute") << QTime(23, 59) << "11:59 PM";
}

void EditingWidgetsTest::twelveHourLabels()
{
    QFETCH(QTime, time);
    QFETCH(QString, label);
    QCOMPARE(twelveHourLabel(time), label);
}

void EditingWidgetsTest::dateTimeBoxesShowValue()
{
    DateTimeBoxes *boxes = makeBoxes(std::nullopt);
    QCOMPARE(boxes->dateText(), QStringLiteral("Date"));
    QCOMPARE(boxes->timeText(), QStringLiteral("Time"));
    auto *clear = boxes->findChild<QToolButton *>(QStringLiteral("clearButton"));
    // Visibility is asked relative to the boxes, so the answer does not depend on whether the
    // window itself is on screen.
    QVERIFY(!clear->isVisibleTo(boxes));

    // Text that is no date counts as no value, so the box falls back to its caption instead of
    // showing the text.
    boxes->setValue(QStringLiteral("not a date"));
    QCOMPARE(boxes->dateText(), QStringLiteral("Date"));

    boxes->setValue(QStringLiteral("2025-06-05T13:07"));
    QCOMPARE(boxes->findChild<QPushButton *>(QStringLiteral("dateBox"))->text(), QStringLiteral("Jun 5, 2025"));
    QCOMPARE(boxes->findChild<QPushButton *>(QStringLiteral("timeBox"))->text(), QStringLiteral("1:07 PM"));
    QVERIFY(clear->isVisibleTo(boxes));
    QTest::mouseClick(clear, Qt::LeftButton);
    // A single report, the one from the clear button: the setValue() calls before it told the
    // callback nothing.
    QCOMPARE(m_reported, QList<std::optional<QString>>({std::nullopt}));
}

void EditingWidgetsTest::datePickKeepsTimeOrUsesPressTime()
{
    DateTimeBoxes *boxes = makeBoxes(std::nullopt);
    m_pickedDate = QDate(2025, 3, 7);
    QTest::mouseClick(boxes->findChild<QPushButton *>(QStringLiteral("dateBox")), Qt::LeftButton);
    // No value: the picker opens on today, the time is the one of the press, without seconds.
    QCOMPARE(m_reported, QList<std::optional<QString>>({QStringLiteral("2025-03-07T14:20")}));
    // The clock's own day, as there is no value to open on.
    QCOMPARE(m_pickerCalls.at(0).initialDate, QDate(2025, 3, 7));
    QCOMPARE(m_pickerCalls.at(0).first, QDate(2020, 1, 1));
    QCOMPARE(m_pickerCalls.at(0).last, QDate(2035, 1, 1));

    // A value keeps its time when only the date is picked.
    m_reported.clear();
    boxes->setValue(QStringLiteral("2025-06-05T13:07"));
    m_pickedDate = QDate(2025, 7, 1);
    // Called directly this time; it takes the same way through picker and callback as a click on
    // the date box.
    boxes->pickDate();
    QCOMPARE(m_reported, QList<std::optional<QString>>({QStringLiteral("2025-07-01T13:07")}));
    QCOMPARE(m_pickerCalls.at(1).initialDate, QDate(2025, 6, 5));

    // The time of the press counts, not the time at which the picker closes.
    m_reported.clear();
    boxes->setValue(std::nullopt);
    engine::Completion<bool> closed;
    // This picker stays open until `closed` is resolved, so the clock can go from 14:20 to 15:45
    // in between. The boxes must have read the time before they began to wait, as the report still
    // says 14:20. No time picker is given, since none is opened here.
    boxes->setPickers(
        [&](QWidget *, QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            co_await closed;
            co_return QDate(2025, 8, 9);
        },
        {});
    boxes->pickDate();
    m_now = QDateTime(QDate(2025, 3, 7), QTime(15, 45));
    // Resolving resumes the picker and then the boxes at once; the report is checked in the next
    // line without running the event loop.
    closed.resolve(true);
    QCOMPARE(m_reported, QList<std::optional<QString>>({QStringLiteral("2025-08-09T14:20")}));
}

void EditingWidgetsTest::timePickKeepsDateOrUsesToday()
{
    DateTimeBoxes *boxes = makeBoxes(std::nullopt);
    // The 59 seconds are cut off and not rounded: the report says 09:05, not 09:06. The date is
    // the clock's day, as no value is set.
    m_pickedTime = QTime(9, 5, 59);
    QTest::mouseClick(boxes->findChild<QPushButton *>(QStringLiteral("timeBox")), Qt::LeftButton);
    QCOMPARE(m_reported, QList<std::optional<QString>>({QStringLiteral("2025-03-07T09:05")}));
    QCOMPARE(m_pickerCalls.at(0).initialTime, QTime(14, 20, 33));

    m_reported.clear();
    boxes->setValue(QStringLiteral("2025-06-05T13:07"));
    // Midnight is a valid time and must not be mistaken for a missing one, so it is reported as
    // T00:00 on the kept date.
    m_pickedTime = QTime(0, 0);
    boxes->pickTime();
    QCOMPARE(m_reported, QList<std::optional<QString>>({QStringLiteral("2025-06-05T00:00")}));
    QCOMPARE(m_pickerCalls.at(1).initialTime, QTime(13, 7));
}

void EditingWidgetsTest::dismissedPickerChangesNothing()
{
    // The pickers return nothing here, because init() emptied both picked values. Both are opened,
    // which the count of 2 proves, and the existing value stays without any report.
    DateTimeBoxes *boxes = makeBoxes(QStringLiteral("2025-06-05T13:07"));
    boxes->pickDate();
    boxes->pickTime();
    QCOMPARE(m_pickerCalls.size(), 2);
    QVERIFY(m_reported.isEmpty());
}

// However the label is placed (by a layout, by hand, at the size it was made with, before or after
// its text is given), once shown it shows its text cut to its own width.
void EditingWidgetsTest::elidedLabelShowsItsTextCutToItsPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("placing");
    QTest::addColumn<bool>("textFirst");
    QTest::addColumn<bool>("cut");
    const QString longText = QStringLiteral("A very long name of a place that no narrow label can show whole");
    // Each placing runs in both orders, because the label has to cut its text again both when its
    // width changes and when its text does.
    for (const bool textFirst : {true, false}) {
        const char *order = textFirst ? "text first" : "placed first";
        QTest::addRow("made size, %s", order) << longText << QStringLiteral("made size") << textFirst << true;
        QTest::addRow("laid out at made size, %s", order)
            << longText << QStringLiteral("laid out at made size") << textFirst << true;
        QTest::addRow("narrow, %s", order) << longText << QStringLiteral("narrow") << textFirst << true;
        QTest::addRow("layout, %s", order) << longText << QStringLiteral("layout") << textFirst << true;
        // The counter-case: "Lisbon" fits into 150 pixels, so the label has to show it whole.
        QTest::addRow("wide, %s", order) << QStringLiteral("Lisbon") << QStringLiteral("wide") << textFirst << false;
    }
    // Text of more than one line is cut at once, as before any place is known.
    QTest::addRow("two lines, made size") << QStringLiteral("First line\nsecond line of a long text")
                                          << QStringLiteral("made size") << true << true;
}

// The steps keep the order of real use: maybe text, then the placing, then maybe text, and the
// window is shown last. What counts is the state after showing, whatever the label cut before.
void EditingWidgetsTest::elidedLabelShowsItsTextCutToItsPlace()
{
    QFETCH(QString, text);
    QFETCH(QString, placing);
    QFETCH(bool, textFirst);
    QFETCH(bool, cut);

    QWidget host;
    // The width of 160 also limits the label in the plain layout case, where it would be too
    // narrow for the long text.
    host.resize(160, 80);
    auto *label = new ElidedLabel(QString(), &host);
    if (textFirst)
        label->setFullText(text);
    if (placing == u"made size") {
        // Moved, never resized: a label keeps the size it was made with.
        label->move(4, 4);
    } else if (placing == u"narrow") {
        label->setGeometry(4, 4, 60, 24);
    } else if (placing == u"wide") {
        label->setGeometry(4, 4, 150, 24);
    } else if (placing == u"laid out at made size") {
        // A layout moves the label but gives it the very size it was made with: no resize reaches it.
        const QSize made = label->size();
        auto *box = new QWidget(&host);
        // The box is 6 larger each way than the label, and the layout's margins take 3 on each
        // side, so what remains for the label is precisely the size it already has.
        box->setGeometry(QRect(QPoint(0, 0), made + QSize(6, 6)));
        label->setParent(box);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(3, 3, 3, 3);
        row->addWidget(label);
        // Lays out at once instead of on the next event, so that the geometry can be checked
        // before the window is shown.
        row->activate();
        // Checks the case itself: with any other size the label would be resized, and the
        // situation this row is about would not arise.
        QCOMPARE(label->geometry(), QRect(QPoint(3, 3), made));
    } else {
        auto *row = new QHBoxLayout(&host);
        row->addWidget(label);
    }
    if (!textFirst)
        label->setFullText(text);
    host.show();
    // Delivers what showing has queued, such as layout requests, so the label has its final place
    // before it is measured.
    QCoreApplication::sendPostedEvents();

    QVERIFY(label->isVisible());
    QCOMPARE(label->fullText(), text);
    const int width = label->contentsRect().width();
    QVERIFY(width > 0);
    // Recomputes the cut from the full text and the final width. A cut made earlier for another
    // width, or one made from an already cut text, would not match.
    QCOMPARE(label->text(), label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    // Keeps the comparison above from passing for the wrong reason, such as a long text that
    // turned out to fit.
    QCOMPARE(label->text() != text, cut);
}

void EditingWidgetsTest::elidedLabelLooksAsAQLabelOfItsCutText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sheet");
    // Widths the label is given one after the other, painted at each.
    QTest::addColumn<QList<int>>("widths");

    const QString long_ = QStringLiteral("Hotel booking confirmation for the Alpine lodge, March.pdf");
    QTest::newRow("whole") << QStringLiteral("scan-0.pdf") << QString() << QList<int>{240};
    QTest::newRow("cut") << long_ << QString() << QList<int>{140};
    // Growing from 90 to 200 to 420 must bring text back, so each cut has to start from the full
    // text and not from the one shown before.
    QTest::newRow("cut, then wider") << long_ << QString() << QList<int>{90, 200, 420};
    // The opposite way: a text that was shown whole has to be cut once the label shrinks.
    QTest::newRow("whole, then cut") << long_ << QString() << QList<int>{420, 120, 60};
    QTest::newRow("cut to nothing") << long_ << QString() << QList<int>{4};
    // The sheet is set after the text, so the label must measure with the new, wider font; a cut
    // made with the old one would be too long.
    QTest::newRow("own font") << long_ << QStringLiteral("font-size: 16px; font-weight: 800;") << QList<int>{180, 300};
    QTest::newRow("line break") << QStringLiteral("Gate B\nterminal 2") << QString() << QList<int>{60, 200};
    // The emoji takes two QChars in a QString, so measuring and cutting meet a character longer
    // than one unit.
    QTest::newRow("emoji") << QStringLiteral("Boarding pass \U0001F6EB Zurich to Lisbon.pdf") << QString()
                           << QList<int>{150, 400};
}

// The plain QLabel serves as the measure. At each width it receives the text the elided label
// shows, and then the size hints, the height for that width and the painted pixels of the two have
// to agree.
void EditingWidgetsTest::elidedLabelLooksAsAQLabelOfItsCutText()
{
    QFETCH(QString, text);
    QFETCH(QString, sheet);
    QFETCH(QList<int>, widths);

    // The label next to a QLabel showing the same cut text, each in a window of its own. Both are
    // given the whole text first: a QLabel that never had a text measures otherwise.
    QWidget windows[2];
    auto *elided = new ElidedLabel(text, &windows[0]);
    auto *plain = new QLabel(text, &windows[1]);
    // Without this a QLabel decides from the text whether to treat it as rich text, and the two
    // could differ for that reason alone.
    plain->setTextFormat(Qt::PlainText);
    plain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Style and position are the same for both; with the labels at the same spot in windows of
    // equal size, whole windows can be compared pixel by pixel.
    for (QLabel *label : {static_cast<QLabel *>(elided), plain}) {
        label->setStyleSheet(sheet);
        label->move(2, 2);
    }
    for (QWidget &window : windows) {
        // Wide enough for the largest case: 420 pixels from x = 2 end at 422, inside 440.
        window.resize(440, 40);
        window.show();
    }
    for (const int width : widths) {
        elided->resize(width, 24);
        plain->resize(width, 24);
        // Comes after the resize, because the cut text for the new width exists only then.
        plain->setText(elided->text());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(elided->fullText(), text);
        QCOMPARE(elided->text(), elided->fontMetrics().elidedText(text, Qt::ElideRight, width));
        QCOMPARE(elided->sizeHint(), plain->sizeHint());
        // Only the heights of the minimum size are compared; the widths are left out.
        QCOMPARE(elided->minimumSizeHint().height(), plain->minimumSizeHint().height());
        QCOMPARE(elided->heightForWidth(width), plain->heightForWidth(width));
        QVERIFY2(windows[0].grab().toImage() == windows[1].grab().toImage(),
                 qPrintable(QStringLiteral("pixels differ at width %1").arg(width)));
    }
}

// An empty `first` means the heading is made with its final text. Otherwise it is made and painted
// with `first` and then changed, which shows whether anything kept from the first text survives.
void EditingWidgetsTest::sectionHeadingLooksAsABoldQLabel_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::newRow("as made") << QString() << QStringLiteral("Receipt") << 200;
    QTest::newRow("narrower than its text") << QString() << QStringLiteral("Sharing for this item") << 60;
    QTest::newRow("text changed") << QStringLiteral("Receipt") << QStringLiteral("Find things to do") << 200;
}

void EditingWidgetsTest::sectionHeadingLooksAsABoldQLabel()
{
    QFETCH(QString, first);
    QFETCH(QString, text);
    QFETCH(int, width);

    // The heading next to the bold plain-text QLabel it stands for, each in a window of its own.
    QWidget windows[2];
    // The heading starts with the earlier text if the row has one, while the plain label has the
    // final text from the beginning.
    QLabel *heading = sectionHeading(first.isEmpty() ? text : first, &windows[0]);
    auto *plain = new QLabel(text, &windows[1]);
    plain->setTextFormat(Qt::PlainText);
    QFont bold = plain->font();
    bold.setBold(true);
    plain->setFont(bold);
    for (QWidget &window : windows) {
        window.resize(240, 40);
        window.show();
    }
    // The width comes from the row and the height from each label's own hint, so a wrong hint
    // shows in the picture as well. At width 60 the longer text does not fit, and both must cut it
    // off alike.
    for (QLabel *label : {heading, plain})
        label->setGeometry(2, 2, width, label->sizeHint().height());
    QCoreApplication::sendPostedEvents();
    if (!first.isEmpty()) {
        // Painted with its first text, then shown with another.
        (void)windows[0].grab();
        // The height is taken again after the change, as the hint belongs to the new text.
        heading->setText(text);
        heading->setGeometry(2, 2, width, heading->sizeHint().height());
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(heading->sizeHint(), plain->sizeHint());
    QCOMPARE(heading->minimumSizeHint(), plain->minimumSizeHint());
    QVERIFY2(windows[0].grab().toImage() == windows[1].grab().toImage(), "the heading paints otherwise");
}

// The segments stand for three values: 0 for no override, 1 for "share" and 2 for "dont_share".
// Both directions are checked, from value to segment and from click to report.
void EditingWidgetsTest::shareOverride()
{
    auto *picker = m_window->add(new ShareOverridePicker);
    QList<std::optional<QString>> reported;
    picker->setOnChanged([&](std::optional<QString> v) { reported.append(v); });
    ui::SegmentedControl *segments = picker->segments();
    QCOMPARE(segments->count(), 3);
    QCOMPARE(segments->segment(2)->text(), QStringLiteral("Don't share"));

    picker->setShareOverride(std::nullopt);
    QCOMPARE(segments->currentIndex(), 0);
    picker->setShareOverride(QStringLiteral("dont_share"));
    QCOMPARE(segments->currentIndex(), 2);
    // A value the picker does not know is shown as no override. Index 2 was current before, so the
    // fallback really has to move the selection.
    picker->setShareOverride(QStringLiteral("something-else"));
    QCOMPARE(segments->currentIndex(), 0);
    // Setting the value reports nothing; only the user's choice does.
    QVERIFY(reported.isEmpty());

    // The clicks go 1, 0, 2, starting from 0, so each one changes the segment. Going back to 0
    // reports an empty value, not a string.
    QTest::mouseClick(segments->segment(1), Qt::LeftButton);
    QTest::mouseClick(segments->segment(0), Qt::LeftButton);
    QTest::mouseClick(segments->segment(2), Qt::LeftButton);
    QCOMPARE(reported, QList<std::optional<QString>>(
                           {QStringLiteral("share"), std::nullopt, QStringLiteral("dont_share")}));
}

void EditingWidgetsTest::linkRecords()
{
    // The least a record may hold: the id may be text as well as a number, a missing label becomes
    // "Link", a missing address is empty, and an import time that is an empty string means not
    // imported.
    const EmailLinkEntry bare = EmailLinkEntry::fromJson(Json::parse(R"({"id": "l-1", "imported_at": ""})"));
    QCOMPARE(bare.id, Json("l-1"));
    QCOMPARE(bare.label, QStringLiteral("Link"));
    QCOMPARE(bare.url, QString());
    QVERIFY(!bare.imported);
    QVERIFY(!bare.pending);
    // The import time is also read under the camel-case key importedAt; any time in it marks the
    // link as imported.
    const EmailLinkEntry done = EmailLinkEntry::fromJson(
        Json::parse(R"({"id": 4, "label": "Portal", "url": "https://p.example", "importedAt": "2025-01-01T10:00:00Z"})"));
    QCOMPARE(done.label, QStringLiteral("Portal"));
    QCOMPARE(done.url, QStringLiteral("https://p.example"));
    QVERIFY(done.imported);

    const PendingEmailLink pending(QStringLiteral("Booking"), QStringLiteral("https://b.example"));
    const EmailLinkEntry row = pending.entry();
    // A link that was not sent yet has no id from the server, so the pending flag, and not the id,
    // tells such a row apart.
    QVERIFY(row.id.is_null());
    QVERIFY(row.pending);
    QVERIFY(!row.imported);
    QCOMPARE(row.label, QStringLiteral("Booking"));
}

// Both links have the same label and address and neither has an id, so a removal that compared
// texts could take the wrong one or both. A row has to lead back to the very link whose entry()
// made it.
void EditingWidgetsTest::removingPendingLinkRemovesThatRowOnly()
{
    std::vector<PendingEmailLink> pending;
    pending.emplace_back(QStringLiteral("Link"), QStringLiteral("https://same.example"));
    pending.emplace_back(QStringLiteral("Link"), QStringLiteral("https://same.example"));
    const EmailLinkEntry firstRow = pending[0].entry();
    const EmailLinkEntry secondRow = pending[1].entry();
    QVERIFY(removePendingEmailLink(pending, firstRow));
    QCOMPARE(pending.size(), size_t(1));
    QVERIFY(pending[0].isFor(secondRow));
    // The second attempt finds nothing: it returns false and leaves the other link in place,
    // although that one looks the same.
    QVERIFY(!removePendingEmailLink(pending, firstRow));
}

// Three states of a row. An imported link can be imported again but shows a chip where the mark
// button would be, an open one offers both actions, and a pending one can just be removed.
void EditingWidgetsTest::linkRows()
{
    auto *editor = m_window->add(new EmailLinksEditor);
    EmailLinkEntry pending = PendingEmailLink(QStringLiteral("Later"), QStringLiteral("https://later")).entry();
    editor->setLinks({link(1, "Portal", true), link(2, "Booking"), pending});
    const QList<QWidget *> rows = editor->findChildren<QWidget *>(QStringLiteral("linkRow"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(childNames(rows[0]),
             QStringList({QStringLiteral("importButton"), QStringLiteral("importedChip"), QStringLiteral("removeLinkButton")}));
    QCOMPARE(childNames(rows[1]), QStringList({QStringLiteral("importButton"), QStringLiteral("markImportedButton"),
                                               QStringLiteral("removeLinkButton")}));
    QCOMPARE(childNames(rows[2]), QStringList({QStringLiteral("removeLinkButton")}));
    // The full text is read, because the title on screen may be cut to the row's width.
    QCOMPARE(rows[1]->findChild<ElidedLabel *>(QStringLiteral("linkTitle"))->fullText(), QStringLiteral("Booking"));
    QCOMPARE(rows[1]->findChild<ElidedLabel *>(QStringLiteral("linkUrl"))->fullText(),
             QStringLiteral("https://example.com/Booking"));
}

void EditingWidgetsTest::addLink()
{
    auto *editor = m_window->add(new EmailLinksEditor);
    QList<QPair<QString, QString>> added;
    editor->setOnAdd([&](QString label, QString url) -> QCoro::Task<> {
        added.append({label, url});
        co_return;
    });
    QPushButton *add = editor->addButton();
    QVERIFY(!add->isEnabled());
    // Spaces alone do not count as an address, so the button stays off.
    editor->urlField()->setText(QStringLiteral("   "));
    QVERIFY(!add->isEnabled());
    editor->urlField()->setText(QStringLiteral("  https://portal.example/x  "));
    QVERIFY(add->isEnabled());
    // A label of spaces counts as none, and the link is added under the name "Link".
    editor->labelField()->setText(QStringLiteral("   "));
    QTest::mouseClick(add, Qt::LeftButton);
    // The address arrives without the spaces around it. The outer parentheses keep the commas in
    // the braced list from splitting the macro's arguments.
    QCOMPARE(added, (QList<QPair<QString, QString>>{{QStringLiteral("Link"), QStringLiteral("https://portal.example/x")}}));
    QCOMPARE(editor->urlField()->text(), QString());
    QCOMPARE(editor->labelField()->text(), QString());
    // A successful add empties both fields, and the empty address switches the button off again.
    QVERIFY(!add->isEnabled());

    // New rows from the owner leave what is being typed alone.
    editor->labelField()->setText(QStringLiteral("Typed"));
    editor->setLinks({link(1, "Portal")});
    QCOMPARE(editor->labelField()->text(), QStringLiteral("Typed"));
}

void EditingWidgetsTest::failedAddKeepsTypedText()
{
    auto *editor = m_window->add(new EmailLinksEditor);
    editor->setOnAdd([](QString, QString) -> QCoro::Task<> {
        // The co_return after this line is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and thrown where the editor awaits it, as with a real
        // request that fails, and not out of the call itself.
        throw std::runtime_error("Link rejected (422)");
        co_return;
    });
    editor->labelField()->setText(QStringLiteral("Portal"));
    editor->urlField()->setText(QStringLiteral("https://portal.example"));
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    // The exception's text is what the user sees.
    QTRY_COMPARE(m_window->messages(), QStringList({QStringLiteral("Link rejected (422)")}));
    QCOMPARE(editor->labelField()->text(), QStringLiteral("Portal"));
    QCOMPARE(editor->urlField()->text(), QStringLiteral("https://portal.example"));
    // The busy state has to end on failure as well, or the user could not try again with the text
    // that was kept.
    QVERIFY(!editor->isBusy());
    QVERIFY(editor->addButton()->isEnabled());
}

void EditingWidgetsTest::rowActionsWhileBusy()
{
    auto *editor = m_window->add(new EmailLinksEditor);
    QStringList calls;
    // Holds the import open, so the busy state can be looked at for as long as needed.
    engine::Completion<bool> gate;
    editor->setOnImport([&](EmailLinkEntry e) -> QCoro::Task<> {
        calls << u"import " + e.label;
        co_await gate;
    });
    editor->setOnMarkImported([&](EmailLinkEntry e) -> QCoro::Task<> {
        calls << u"mark " + e.label;
        co_return;
    });
    editor->setOnDelete([&](EmailLinkEntry e) -> QCoro::Task<> {
        calls << u"delete " + e.label;
        co_return;
    });
    editor->setLinks({link(1, "Portal"), link(2, "Booking")});
    // With an address typed, the add button would be enabled; without one the check below that it
    // is off while busy would prove nothing.
    editor->urlField()->setText(QStringLiteral("https://x"));
    QList<QWidget *> rows = editor->findChildren<QWidget *>(QStringLiteral("linkRow"));

    QTest::mouseClick(rows[0]->findChild<QPushButton *>(QStringLiteral("importButton")), Qt::LeftButton);
    QVERIFY(editor->isBusy());
    // The action runs in the first row, yet the second row's buttons are off: busy applies to the
    // whole editor, so two actions cannot overlap.
    for (QAbstractButton *button : rows[1]->findChildren<QAbstractButton *>())
        QVERIFY(!button->isEnabled());
    QVERIFY(!editor->addButton()->isEnabled());
    gate.resolve(true);
    QTRY_VERIFY(!editor->isBusy());
    QVERIFY(editor->addButton()->isEnabled());

    // The rows found before the import are used again; finishing an action does not rebuild them,
    // as that is left to the owner's setLinks().
    QTest::mouseClick(rows[1]->findChild<QPushButton *>(QStringLiteral("markImportedButton")), Qt::LeftButton);
    QTest::mouseClick(rows[1]->findChild<QToolButton *>(QStringLiteral("removeLinkButton")), Qt::LeftButton);
    QCOMPARE(calls, QStringList({QStringLiteral("import Portal"), QStringLiteral("mark Booking"),
                                 QStringLiteral("delete Booking")}));
}

// The reply is read leniently: whatever is missing or of the wrong type counts as absent, which
// gives the standard reason and no filled fields instead of an error.
void EditingWidgetsTest::importReport_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("filled");
    QTest::newRow("empty") << "{}" << "Nothing could be read from that link." << QStringList();
    QTest::newRow("import-not-a-map") << R"({"import": [1]})" << "Nothing could be read from that link."
                                      << QStringList();
    // Known keys turn into readable names, such as wifi_name into "Wi-Fi name", and a key without
    // a name, here parking, appears as it came. The order of the reply is kept.
    QTest::newRow("applied-with-unknown-key")
        << R"({"import": {"reason": "Filled 2 fields.", "applied": ["wifi_name", "parking", "host_contact"]}})"
        << "Filled 2 fields." << QStringList({QStringLiteral("Wi-Fi name"), QStringLiteral("parking"),
                                              QStringLiteral("Host / contact")});
    // A single string where a list belongs is ignored as a whole, not shown as one field.
    QTest::newRow("applied-not-a-list") << R"({"import": {"applied": "address"}})"
                                        << "Nothing could be read from that link." << QStringList();
}

void EditingWidgetsTest::importReport()
{
    QFETCH(QString, reply);
    QFETCH(QString, reason);
    QFETCH(QStringList, filled);
    const ImportReport report = ImportReport::fromReply(Json::parse(reply.toStdString()));
    QCOMPARE(report.reason, reason);
    QCOMPARE(report.filledIn, filled);
}

void EditingWidgetsTest::importDialog()
{
    QWidget *context = m_window->add(new QWidget);
    bool closed = false;
    // Named, so that its captures outlive the statement that starts it.
    const auto show = [&]() -> QCoro::Task<> {
        co_await showImportResult(context, Json::parse(R"({"import": {"applied": ["check_in", "parking"]}})"));
        closed = true;
    };
    // Runs up to the open dialog and comes back, so the dialog can be looked up right away. The
    // dropped task goes on by itself, and `closed` tells when it has ended.
    show();
    auto *modal = findModal<ui::Modal>(m_window->navigator());
    QVERIFY(modal);
    QStringList lines;
    for (QLabel *label : modal->findChildren<QLabel *>()) {
        // The report's own labels have names starting with "import"; the filter keeps the dialog's
        // other labels out of the comparison.
        if (label->objectName().startsWith(u"import"))
            lines << label->text();
    }
    // The reply gives no reason, so the standard one stands above the list even though fields were
    // filled in.
    QCOMPARE(lines, QStringList({QStringLiteral("Nothing could be read from that link."), QStringLiteral("Filled in:"),
                                 QStringLiteral("• Check-in"), QStringLiteral("• parking")}));
    // The button is found by its text, as a user would find it.
    QPushButton *ok = nullptr;
    for (QPushButton *button : modal->findChildren<QPushButton *>()) {
        if (button->text() == u"OK")
            ok = button;
    }
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // The coroutine goes on after the dialog has closed, which may take some turns of the event
    // loop.
    QTRY_VERIFY(closed);
}

void EditingWidgetsTest::connectionNotesFilter()
{
    auto transport = std::make_shared<RecordingTransport>();
    ApiClient api(transport, QStringLiteral("api.example.org"));
    // A record belongs to a service through any of the keys service, area or kind; one without
    // them belongs to all services, and an entry that is no object is skipped.
    const Json connections = Json::parse(R"([
        {"service": "airline", "label": "BA Executive Club"},
        {"area": "lodging", "name": "Airbnb account"},
        {"label": "Shared inbox"},
        {"kind": "airline"},
        "not a record"
    ])");
    auto *airline = m_window->add(new SyncPlaceholderRow(api, 7, connections, {}, QStringLiteral("airline")));
    auto *lodging = m_window->add(new SyncPlaceholderRow(api, 7, connections, {}, QStringLiteral("lodging")));
    auto *rail = m_window->add(new SyncPlaceholderRow(api, 7, Json::array(), {}, QStringLiteral("rail")));
    const auto notes = [](SyncPlaceholderRow *row) {
        QStringList lines;
        for (QLabel *label : row->findChildren<QLabel *>(QStringLiteral("connectionNote")))
            lines << label->text();
        return lines;
    };
    // Of the five entries the lodging record and the bare string drop out, which leaves 3 for
    // airline. Lodging gets its own record and the shared one, so 2.
    QCOMPARE(airline->findChild<QLabel *>(QStringLiteral("syncTitle"))->text(),
             QStringLiteral("3 connection note(s) recorded"));
    // A record named by none of label, name and service reads "Connection".
    QCOMPARE(notes(airline), QStringList({QStringLiteral("BA Executive Club"), QStringLiteral("Shared inbox"),
                                          QStringLiteral("Connection")}));
    QCOMPARE(notes(lodging), QStringList({QStringLiteral("Airbnb account"), QStringLiteral("Shared inbox")}));
    QCOMPARE(rail->findChild<QLabel *>(QStringLiteral("syncTitle"))->text(), QStringLiteral("No sync connection yet"));
    QVERIFY(notes(rail).isEmpty());
    // The rows live on the list they were given; making them asks the server for nothing.
    QVERIFY(transport->requests().isEmpty());
}

// Saving a note takes two requests: a POST that adds it and a GET that fetches the list again. The
// row then shows the new list and tells its owner to reload.
void EditingWidgetsTest::addConnectionNote()
{
    auto transport = std::make_shared<RecordingTransport>();
    ApiClient api(transport, QStringLiteral("api.example.org"));
    api.setToken(QStringLiteral("t"));
    // Replies are handed out in the order they were queued, so the POST gets this one and the GET
    // the list after it.
    transport->enqueue(200, R"({"connection": {"id": 1}})");
    transport->enqueue(200, R"({"connections": [{"service": "lodging", "label": "Airbnb account"}, {"service": "airline", "label": "x"}]})");
    int reloads = 0;
    auto *row = m_window->add(new SyncPlaceholderRow(
        api, 7, Json::array(),
        [&]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        },
        QStringLiteral("lodging")));
    row->addNote();
    auto *modal = findModal<ui::Modal>(m_window->navigator());
    QVERIFY(modal);
    modal->findChild<ui::TextField *>(QStringLiteral("connectionNoteField"))->setText(QStringLiteral("  Airbnb account "));
    // Closes the dialog as its save button would; false stands for cancelling.
    modal->finish(true);
    QTRY_COMPARE(reloads, 1);
    QCOMPARE(transport->requests().size(), 2);
    QCOMPARE(transport->requests()[0].method, QByteArray("POST"));
    QCOMPARE(transport->requests()[0].url.path(), QStringLiteral("/travel/api/v1/trips/7/connections"));
    // Compared as parsed JSON, so the order of keys does not matter. The spaces typed around the
    // note are gone, and the service is the row's own.
    QCOMPARE(Json::parse(transport->requests()[0].body.toStdString()),
             Json::parse(R"({"service": "lodging", "label": "Airbnb account"})"));
    QCOMPARE(transport->requests()[1].method, QByteArray("GET"));
    // The fetched list has two connections, but one is for airline, so the same filter as at the
    // start leaves 1.
    QCOMPARE(row->findChild<QLabel *>(QStringLiteral("syncTitle"))->text(), QStringLiteral("1 connection note(s) recorded"));

    // A refused note shows the server's message; the list stays.
    transport->enqueue(403, R"({"error": "Not a member of this trip"})");
    row->addNote();
    modal = findModal<ui::Modal>(m_window->navigator());
    // The first dialog may still be waiting for its deletion, and findModal() could return it.
    // Looking again until the one found is visible makes sure that the text goes into the new
    // dialog.
    QTRY_VERIFY((modal = findModal<ui::Modal>(m_window->navigator())) && modal->isVisible());
    modal->findChild<ui::TextField *>(QStringLiteral("connectionNoteField"))->setText(QStringLiteral("Rail app"));
    modal->finish(true);
    QTRY_COMPARE(m_window->messages(), QStringList({QStringLiteral("Not a member of this trip")}));
    // Still 1 from the first note: a refused one neither reloads the owner nor fetches the list.
    QCOMPARE(reloads, 1);
    QCOMPARE(row->findChild<QLabel *>(QStringLiteral("syncTitle"))->text(), QStringLiteral("1 connection note(s) recorded"));
}

// The two ways to add nothing: a proper text that is cancelled, and a save with spaces alone,
// which are trimmed to an empty note.
void EditingWidgetsTest::connectionNoteCancelledOrEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("save");
    QTest::newRow("cancel") << "Airbnb" << false;
    QTest::newRow("blank") << "   " << true;
}

void EditingWidgetsTest::connectionNoteCancelledOrEmpty()
{
    QFETCH(QString, text);
    QFETCH(bool, save);
    auto transport = std::make_shared<RecordingTransport>();
    ApiClient api(transport, QStringLiteral("api.example.org"));
    auto *row = m_window->add(new SyncPlaceholderRow(api, 7, Json::array(), {}, QStringLiteral("airline")));
    QSignalSpy destroyed(row, &QObject::destroyed);
    row->addNote();
    auto *modal = findModal<ui::Modal>(m_window->navigator());
    QVERIFY(modal);
    QSignalSpy modalGone(modal, &QObject::destroyed);
    modal->findChild<ui::TextField *>(QStringLiteral("connectionNoteField"))->setText(text);
    modal->finish(save);
    // Waiting until the dialog is gone gives the code behind it time to act; checked right after
    // finish(), the empty lists would prove little. wait() counts only signals sent while it runs,
    // so the dialog has to be deleted later and not inside finish().
    QVERIFY(modalGone.wait());
    QVERIFY(transport->requests().isEmpty());
    // An empty note is dropped silently, without any message to the user.
    QVERIFY(m_window->messages().isEmpty());
}

// Widgets are shown and grabbed here, so this needs the full application object and a display
// platform, which may be an offscreen one.
QTEST_MAIN(EditingWidgetsTest)
#include "tst_editingwidgets.moc"
