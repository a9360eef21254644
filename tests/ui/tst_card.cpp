#include "platform/ui/card.h"
#include "platform/ui/cardbackground.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

// The looks a card takes in the application: rounded with a border, open at the top or the bottom
// where it continues another card, with its own colour, opaque or not. A plain QFrame with a styled
// background gets the same declarations, so that it shows what the style paints.
const char *const kSheet = R"(
ui--Card, QFrame#styled { background: #ffffff; border: 1px solid #f3e8da; border-radius: 20px; }
ui--Card[continuesAbove="true"], QFrame#styled[continuesAbove="true"] { border-top: none; border-top-left-radius: 0; border-top-right-radius: 0; }
ui--Card[continuesBelow="true"], QFrame#styled[continuesBelow="true"] { border-bottom: none; border-bottom-left-radius: 0; border-bottom-right-radius: 0; }
QFrame#wide { background: #fdf3e6; border: 2px solid #4a6ee0; border-radius: 31px; }
)";

// Opaque pixels of every shade under the card, so that a colour step anywhere in its soft edges
// shows.
class Ground : public QWidget
{
public:
    Ground()
    {
        m_shades = QImage(400, 300, QImage::Format_RGB32);
        quint32 state = 12345;
        for (int y = 0; y < m_shades.height(); ++y) {
            for (int x = 0; x < m_shades.width(); ++x) {
                state = state * 1103515245u + 12345u;
                m_shades.setPixel(x, y, state >> 8);
            }
        }
        resize(m_shades.size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_shades);
    }

private:
    QImage m_shades;
};

void setLook(QFrame *frame, const QString &look, const QString &color)
{
    frame->setProperty("continuesAbove", look.contains(u"above"));
    frame->setProperty("continuesBelow", look.contains(u"below"));
    if (look == u"wide")
        frame->setObjectName(QStringLiteral("wide"));
    if (!color.isEmpty()) {
        if (auto *card = qobject_cast<ui::Card *>(frame))
            card->setColor(QColor::fromString(color));
        else
            frame->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(color));
    }
}

QImage shot(QWidget &ground)
{
    return ground.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the card's picture is not the style's: any pixel outside the four
// 24 px corner squares of `card`, or one inside them off by more than a few steps in a channel
// (the rounding of the soft corner pixels). Empty where there is none.
QString firstDifference(const QImage &actual, const QImage &expected, const QRect &card)
{
    if (actual.size() != expected.size())
        return QStringLiteral("sizes differ");
    const QRect corners[] = {QRect(card.topLeft(), QSize(24, 24)), QRect(card.topRight() - QPoint(23, 0), QSize(24, 24)),
                             QRect(card.bottomLeft() - QPoint(0, 23), QSize(24, 24)),
                             QRect(card.bottomRight() - QPoint(23, 23), QSize(24, 24))};
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (a == e)
                continue;
            const bool inCorner = std::any_of(std::begin(corners), std::end(corners),
                                              [&](const QRect &corner) { return corner.contains(x, y); });
            const int off = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            if (!inCorner || off > 6)
                return QStringLiteral("at %1,%2: %3 against %4").arg(x).arg(y).arg(a, 8, 16).arg(e, 8, 16);
        }
    }
    return {};
}

} // namespace

class CardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->setStyleSheet(QString::fromLatin1(kSheet)); }

    void paintsAsTheStyle_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QSize>("size");

        const QList<QSize> sizes{{300, 120}, {360, 260}, {49, 49}, {48, 200}, {200, 30}, {397, 61}};
        for (const char *look : {"rounded", "above", "below", "above below", "wide"}) {
            for (const QSize &size : sizes)
                QTest::addRow("%s %dx%d", look, size.width(), size.height()) << QString::fromLatin1(look) << QString() << size;
        }
        for (const char *color : {"#ffe9f5ec", "#14b8a6", "#3314b8a6", "#00000000"}) {
            for (const QSize &size : sizes)
                QTest::addRow("%s %dx%d", color, size.width(), size.height()) << QString() << QString::fromLatin1(color) << size;
        }
    }

    // The card's pixels, over every shade, against a styled QFrame of the same look; then again
    // after it is resized, moved and given another look, as a card reused for another row is.
    void paintsAsTheStyle()
    {
        QFETCH(QString, look);
        QFETCH(QString, color);
        QFETCH(QSize, size);

        Ground grounds[2];
        auto *card = new ui::Card(&grounds[0]);
        auto *styled = new QFrame(&grounds[1]);
        styled->setObjectName(QStringLiteral("styled"));
        styled->setAttribute(Qt::WA_StyledBackground);
        for (QFrame *frame : {static_cast<QFrame *>(card), styled}) {
            setLook(frame, look, color);
            frame->setGeometry(QRect(QPoint(7, 9), size));
        }
        QCOMPARE(firstDifference(shot(grounds[0]), shot(grounds[1]), card->geometry()), QString());

        for (QFrame *frame : {static_cast<QFrame *>(card), styled}) {
            frame->setGeometry(QRect(QPoint(21, 4), size.transposed()));
            setLook(frame, QStringLiteral("above"), QStringLiteral("#f0f0ff"));
            frame->style()->unpolish(frame);
            frame->style()->polish(frame);
        }
        // The first paint after a restyle, and the ones after it.
        QCOMPARE(firstDifference(shot(grounds[0]), shot(grounds[1]), card->geometry()), QString());
        QCOMPARE(firstDifference(shot(grounds[0]), shot(grounds[1]), card->geometry()), QString());

        // Rendered into a picture at twice the scale, where the pieces have no whole pixels.
        QImage pictures[2];
        for (int i = 0; i < 2; ++i) {
            pictures[i] = QImage(grounds[i].size() * 2, QImage::Format_RGB32);
            QPainter painter(&pictures[i]);
            painter.scale(2, 2);
            grounds[i].render(&painter);
        }
        QCOMPARE(firstDifference(pictures[0], pictures[1], QRect(card->geometry().topLeft() * 2, card->size() * 2)), QString());
    }

    void keepsTheLooksItCanPaintFromPieces_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("kept");
        QTest::newRow("rounded") << QStringLiteral("rounded") << QString() << true;
        QTest::newRow("open above") << QStringLiteral("above") << QString() << true;
        QTest::newRow("open below") << QStringLiteral("below") << QString() << true;
        QTest::newRow("open both") << QStringLiteral("above below") << QString() << true;
        QTest::newRow("own colour") << QString() << QStringLiteral("#14b8a6") << true;
        QTest::newRow("translucent colour") << QString() << QStringLiteral("#3314b8a6") << true;
        // Its corners are wider than a piece.
        QTest::newRow("wide corners") << QStringLiteral("wide") << QString() << false;
    }

    // The looks of the application are painted from pieces, not left to the style.
    void keepsTheLooksItCanPaintFromPieces()
    {
        QFETCH(QString, look);
        QFETCH(QString, color);
        QFETCH(bool, kept);

        QFrame styled;
        styled.setObjectName(QStringLiteral("styled"));
        setLook(&styled, look, color);
        styled.ensurePolished();
        const auto paintLayer = [&styled](QPainter &painter, const QRect &rect, ui::CardBackground::Layer layer) {
            if (layer == ui::CardBackground::Layer::Fill) {
                QStyleOption option;
                option.initFrom(&styled);
                option.rect = rect;
                styled.style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, &styled);
            } else {
                QStyleOptionFrame option;
                option.initFrom(&styled);
                option.rect = rect;
                styled.style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, &styled);
            }
        };
        QCOMPARE(bool(ui::CardBackground::of(paintLayer, 1.0)), kept);
        // A fractional device pixel ratio has no whole pixels to cut.
        QVERIFY(!ui::CardBackground::of(paintLayer, 1.5));
    }
};

QTEST_MAIN(CardTest)
#include "tst_card.moc"
