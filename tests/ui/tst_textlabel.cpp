/*
 * Holds ui::TextLabel to the behaviour of a plain QLabel: both get the same text, look and room,
 * and then their size hints, heights for a width and painted pixels are compared. As the QLabel
 * supplies the expected values, no sizes are written down here and the checks do not depend on the
 * installed font. labelRows() fills the table for both tests. One test asks for the size hints
 * first and lets an ordinary layout place the labels; the other asks for the height at a width
 * first, as ui::TextLabelItem does. The application's style sheet is set before any label is made.
 */
#include "platform/ui/textlabel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The label under test and a QLabel set up alike, side by side in windows of the same size, so
// that every size hint and every pixel can be compared.
struct Pair
{
    // Index 0 belongs to the TextLabel and index 1 to the QLabel, here and in `labels`.
    QWidget window[2];
    // Not owned by this struct: the labels become children of the windows and are deleted with
    // them.
    QLabel *labels[2] = {};
};

// Applied to both labels in the same order, so that a difference found later comes from the
// label's class and not from its set-up.
void setUp(QLabel *label, const QString &text, Qt::Alignment alignment, const QString &sheet, bool enabled, bool wrap)
{
    // Set before the text, as the default format would let Qt treat a text with tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setText(text);
    // A 0 in the table leaves the label its default alignment.
    if (alignment)
        label->setAlignment(alignment);
    if (!sheet.isEmpty())
        label->setStyleSheet(sheet);
    label->setEnabled(enabled);
    // A line that does not wrap may be given less room than it needs; it is then cut off.
    if (!wrap)
        label->setMinimumWidth(1);
}

} // namespace

class TextLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Rows of long lists are styled by the application's sheet; the label must take its
        // font and colours from it as QLabel does.
        qApp->setStyleSheet(QStringLiteral("QWidget { font-size: 15px; } QLabel { color: #2d2a26; }"
                                           "QLabel[role=\"secondary\"] { color: #7a736c; }"));
    }

    // Takes the whole table, including the rows whose text stays on one line.
    void measuresAndPaintsAsQLabel_data() { labelRows(false); }

    // The label gives the sizes and the pixels of a QLabel with the same text, look and room.
    void measuresAndPaintsAsQLabel()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(QString, sheet);
        QFETCH(bool, enabled);
        QFETCH(int, width);
        QFETCH(bool, wrap);

        Pair pair;
        pair.labels[0] = new ui::TextLabel;
        pair.labels[1] = new QLabel;
        for (int i = 0; i < 2; ++i) {
            setUp(pair.labels[i], text, Qt::Alignment(alignment), sheet, enabled, wrap);
            // The sheet's `role` rule is matched when a widget is styled and not again when the
            // property changes, so the property is set before anything is measured or shown.
            pair.labels[i]->setProperty("role", QStringLiteral("secondary"));
            auto *column = new QVBoxLayout(&pair.window[i]);
            // Three pixels on each side, hence the 6 in the sums below: a window 120 wide leaves
            // its label 114.
            column->setContentsMargins(3, 3, 3, 3);
            column->addWidget(pair.labels[i]);
            // Lets show() lay the window out for grab() without it appearing on the screen.
            pair.window[i].setAttribute(Qt::WA_DontShowOnScreen);
        }
        QLabel &label = *pair.labels[0];
        QLabel &plain = *pair.labels[1];
        // Asked before any height for a width; measuredAtItsWidthFirst() uses the opposite order,
        // so that values kept from one question cannot spoil the other unnoticed.
        QCOMPARE(label.sizeHint(), plain.sizeHint());
        QCOMPARE(label.minimumSizeHint(), plain.minimumSizeHint());
        // For a width of 120 these are 0, 40, 114, 120, 240 and Qt's largest widget size: no room,
        // too little, the label's own width, the window's, ample and unlimited.
        for (const int at : {0, width / 3, width - 6, width, 2 * width, QWIDGETSIZE_MAX})
            QCOMPARE(label.heightForWidth(at), plain.heightForWidth(at));

        // Taller than the text needs, so that the vertical alignment shows; and as tall as the
        // window lays out on its own.
        for (const int extra : {40, 0}) {
            // The QLabel sets the height for both windows: its text at the label's width, plus 6
            // for the margins, plus the extra.
            const int height = plain.heightForWidth(width - 6) + 6 + extra;
            for (QWidget &window : pair.window) {
                window.resize(width, std::max(height, 10));
                window.show();
            }
            // The layouts place the labels while events are handled; before that the geometries
            // would not be those of this size.
            QCoreApplication::processEvents();
            // Position and image size are compared before the pixels, so that a layout difference
            // is reported as one and not as differing pixels.
            QCOMPARE(label.geometry(), plain.geometry());
            const QImage drawn = pair.window[0].grab().toImage();
            const QImage expected = pair.window[1].grab().toImage();
            QCOMPARE(drawn.size(), expected.size());
            QVERIFY2(drawn == expected, qPrintable(QStringLiteral("pixels differ at %1 px of extra height").arg(extra)));
        }

        // Shown again with another text, it measures and paints that text.
        const QString other = text + QString::fromUtf8(" 🕒 again");
        // The clock sign is added to plain texts as well, so a label that measured without emoji
        // must now deal with one. Sizes kept for the old text would show up here.
        label.setText(other);
        plain.setText(other);
        QCOMPARE(label.sizeHint(), plain.sizeHint());
        QCOMPARE(label.heightForWidth(width - 6), plain.heightForWidth(width - 6));
        // Fitted to the new text, which may need more lines than the one before it.
        for (QWidget &window : pair.window)
            window.resize(width, std::max(plain.heightForWidth(width - 6) + 6, 10));
        QCoreApplication::processEvents();
        QVERIFY(pair.window[0].grab().toImage() == pair.window[1].grab().toImage());
    }

    // Leaves out the one-line rows, since it is a wrapping label whose height depends on the width
    // it gets.
    void measuredAtItsWidthFirst_data() { labelRows(true); }

    // In a row's column (ui::TextLabelItem) a wrapping label is first asked for its height at the width
    // the row gives it, and for its preferred and least sizes only later, if ever: it measures and
    // paints as a QLabel all the same, then at other widths too.
    void measuredAtItsWidthFirst()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(QString, sheet);
        QFETCH(bool, enabled);
        QFETCH(int, width);
        QFETCH(bool, wrap);

        Pair pair;
        pair.labels[0] = new ui::TextLabel;
        pair.labels[1] = new QLabel;
        for (int i = 0; i < 2; ++i) {
            // Parented directly instead of through a layout, so nothing asks for a size hint
            // before the comparisons below do.
            pair.labels[i]->setParent(&pair.window[i]);
            setUp(pair.labels[i], text, Qt::Alignment(alignment), sheet, enabled, wrap);
            pair.labels[i]->setProperty("role", QStringLiteral("secondary"));
            pair.window[i].setAttribute(Qt::WA_DontShowOnScreen);
        }
        // The column gives the label its height for the width it leaves; the QLabel is placed
        // where the label was.
        auto *column = new QVBoxLayout(&pair.window[0]);
        column->setContentsMargins(3, 3, 3, 3);
        // The layout owns the item, while the label stays a child of the window.
        column->addItem(new ui::TextLabelItem(pair.labels[0]));
        QLabel &label = *pair.labels[0];
        QLabel &plain = *pair.labels[1];
        // The row's width comes first and once more at the end: measuring at other widths in
        // between must not change the answer for it.
        for (const int at : {width - 6, 2 * width, width / 3, 0, QWIDGETSIZE_MAX, width - 6})
            QCOMPARE(label.heightForWidth(at), plain.heightForWidth(at));

        const int height = std::max(plain.heightForWidth(width - 6) + 6, 10);
        for (QWidget &window : pair.window) {
            window.resize(width, height);
            window.show();
        }
        QCoreApplication::processEvents();
        // The label fills what the margins leave: in a window 120 wide it starts at (3, 3) and is
        // 114 wide.
        QCOMPARE(label.geometry(), QRect(3, 3, width - 6, height - 6));
        // The second window has no layout, so its QLabel is put by hand at the same place before
        // the pictures are compared.
        plain.setGeometry(label.geometry());
        QVERIFY(pair.window[0].grab().toImage() == pair.window[1].grab().toImage());
        // Asked last on purpose: the hints must come out right after the label has measured and
        // painted at given widths.
        QCOMPARE(label.sizeHint(), plain.sizeHint());
        QCOMPARE(label.minimumSizeHint(), plain.minimumSizeHint());

        // Given a longer text, it measures that one, not the one it laid out before.
        const QString longer = text + QStringLiteral(" and a tail that makes it wrap where it fitted");
        // The same widths are asked again after the change, so a height remembered from the
        // shorter text would be caught.
        label.setText(longer);
        plain.setText(longer);
        for (const int at : {width - 6, 2 * width, QWIDGETSIZE_MAX})
            QCOMPARE(label.heightForWidth(at), plain.heightForWidth(at));
    }

private:
    // The label set-ups compared, at four widths; only those that wrap when `wrappingOnly`.
    static void labelRows(bool wrappingOnly)
    {
        // Each row streams its values in the order of these columns. The alignment travels as an
        // int and is cast back by the tests.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wrap");

        const QString emoji = QString::fromUtf8("📍 Tasca 4 • 🕒 2027-06-08T20:00:00.000 • 4 coming • 4 post(s)");
        const QString longText = QStringLiteral("A longer post that wraps over two or three lines at phone width, so "
                                                "that rows differ in height the way a real thread's do 12");
        for (const int width : {120, 260, 420, 900}) {
            const QByteArray at = QByteArray::number(width);
            // Appends the width to keep row names apart, as in "wraps/120", and returns the row so
            // that its values can be streamed into it.
            const auto row = [&at](const char *what) -> QTestData & {
                return QTest::newRow(QByteArray(what).append('/').append(at).constData());
            };
            // On one line whatever the room: clipped where it is wider.
            for (const auto &[name, line, alignment] :
                 {std::tuple{"one line", QStringLiteral("Ana Souza"), 0},
                  std::tuple{"one line, emoji", emoji, 0},
                  std::tuple{"one line, trailing spaces", QStringLiteral("2026-07-04   "), 0},
                  std::tuple{"one line, wider than the room", longText, 0},
                  std::tuple{"one line, new lines", QStringLiteral("First line\nsecond line"), 0},
                  std::tuple{"one line, bottom", QStringLiteral("Ben Ortiz"), int(Qt::AlignLeft | Qt::AlignBottom)},
                  std::tuple{"one line, right", QStringLiteral("Ben Ortiz"), int(Qt::AlignRight | Qt::AlignVCenter)},
                  std::tuple{"one line, centred", QStringLiteral("Ben Ortiz"), int(Qt::AlignCenter)},
                  std::tuple{"one line, centred, trailing spaces", QStringLiteral("2026-07-04   "), int(Qt::AlignCenter)},
                  std::tuple{"one line, centred, wider than the room", longText, int(Qt::AlignCenter)}}) {
                // The last value, false, turns wrapping off; the rows after this loop pass true.
                if (!wrappingOnly)
                    row(name) << line << alignment << QString() << true << width << false;
            }
            row("short") << QStringLiteral("Timeline 7") << 0 << QString() << true << width << true;
            row("emoji") << emoji << 0 << QString() << true << width << true;
            row("wraps") << longText << 0 << QString() << true << width << true;
            row("trailing spaces") << QStringLiteral("Trailing   ") << 0 << QString() << true << width << true;
            row("ampersand") << QStringLiteral("Bread & butter") << 0 << QString() << true << width << true;
            // Has no space to break at, so it tests what happens when a word is wider than the
            // line.
            row("one long word")
                << QStringLiteral("photo-1234567890-abcdefghijklmnopqrstuvwxyz.jpg") << 0 << QString() << true << width << true;
            row("top") << emoji << int(Qt::AlignLeft | Qt::AlignTop) << QString() << true << width << true;
            row("bottom") << QStringLiteral("Short note 3") << int(Qt::AlignLeft | Qt::AlignBottom)
                                          << QString() << true << width << true;
            row("right") << QStringLiteral("Short note 3") << int(Qt::AlignRight | Qt::AlignVCenter)
                                         << QString() << true << width << true;
            row("centred") << emoji << int(Qt::AlignCenter) << QString() << true << width << true;
            row("centred, wraps") << longText << int(Qt::AlignCenter) << QString() << true << width << true;
            row("centred, trailing spaces") << QStringLiteral("Trailing   ") << int(Qt::AlignCenter) << QString() << true
                                            << width << true;
            row("centred, one word") << QStringLiteral("Paste") << int(Qt::AlignCenter) << QString() << true << width
                                     << true;
            // Centred across but not down, so the extra 40 px of height must all end up below the
            // text.
            row("centred, top") << longText << int(Qt::AlignHCenter | Qt::AlignTop) << QString() << true << width
                                << true;
            row("centred, own font") << longText << int(Qt::AlignCenter) << QStringLiteral("font-size: 13px;") << true
                                     << width << true;
            row("centred, padding") << longText << int(Qt::AlignCenter)
                                    << QStringLiteral("padding: 10px; font-weight: 600;") << true << width << true;
            row("new lines") << QStringLiteral("First line\nsecond line") << 0 << QString() << true
                                             << width << true;
            // The two line feeds near the end leave an empty line that has to count in the height.
            row("new lines, each wrapping") << longText + u'\n' + longText + QStringLiteral("\n\nIG @ana") << 0 << QString()
                                            << true << width << true;
            // Checks that a line feed with nothing after it adds the same height as in a QLabel.
            row("new line at the end") << QStringLiteral("Shared by Ana\n") << 0 << QString() << true << width << true;
            row("centred, new lines") << longText + QStringLiteral("\nIG @ana\n") << int(Qt::AlignCenter) << QString() << true
                                      << width << true;
            row("carriage return") << QStringLiteral("First line\r\nsecond line") << 0 << QString() << true << width
                                   << true;
            row("new lines, own colour") << QStringLiteral("+351 912 345 678\nMet on the trip \u2022 added by Bo\nIG @bo")
                                         << 0 << QStringLiteral("font-size: 12px; color: #857370;") << true << width << true;
            row("tabs") << QStringLiteral("Name\tvalue") << 0 << QString() << true << width << true;
            row("right to left") << QString::fromUtf8("שלום עולם") << 0 << QString() << true << width << true;
            row("bold, own colour")
                << emoji << 0 << QStringLiteral("font-weight: 700; color: #b3261e;") << true << width << true;
            // Padding takes room from the text: a window 120 wide gives a label of 114 and, less
            // 10 on either side, 94 for the words.
            row("padding") << QStringLiteral("Picked up") << 0
                                           << QStringLiteral("padding: 10px; font-weight: 600;") << true << width << true;
            row("border") << QStringLiteral("Picked up") << 0
                                          << QStringLiteral("border: 2px solid #857370; border-radius: 10px;")
                                          << true << width << true;
            row("disabled") << emoji << 0 << QString() << false << width << true;
            // No text at all: the tests keep their windows at least 10 px high, so there is still
            // a picture to compare.
            row("empty") << QString() << 0 << QString() << true << width << true;
        }
    }
};

QTEST_MAIN(TextLabelTest)
#include "tst_textlabel.moc"
