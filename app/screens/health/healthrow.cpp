#include "app/screens/health/healthrow.h"

#include "app/screens/shared/plainlabel.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kIconSide = 24;
// Between an icon and the texts.
constexpr int kGap = 16;
constexpr int kVerticalMargin = 6;
} // namespace

HealthRow::HealthRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
                     const QString &trailingIcon, QWidget *parent)
    : QWidget(parent)
{
    auto *texts = new QVBoxLayout(this);
    m_texts = texts;
    texts->setSpacing(2);
    // As tall as an icon at least, as when the icons were widgets of the layout.
    setMinimumHeight(kIconSide + 2 * kVerticalMargin);

    // Made inside the row: a label moved into it by the layout would be styled once more.
    m_title = plainLabel({}, QStringLiteral("rowTitle"), nullptr, this);
    texts->addItem(new ui::TextLabelItem(m_title));
    m_subtitle = plainLabel({}, QStringLiteral("rowSubtitle"), "secondary", this);
    texts->addItem(new ui::TextLabelItem(m_subtitle));
    setContent(iconName, iconColor, title, subtitle, trailingIcon);
}

void HealthRow::setContent(const QString &iconName, const QColor &iconColor, const QString &title,
                           const QString &subtitle, const QString &trailingIcon)
{
    m_iconName = iconName;
    m_clickable = !trailingIcon.isEmpty();
    // The icons sit in the side margins: an icon, then the gap to the texts.
    const int trailingRoom = m_clickable ? kIconSide + kGap : 0;
    m_texts->setContentsMargins(kIconSide + kGap, kVerticalMargin, trailingRoom, kVerticalMargin);
    m_lead = iconName.isEmpty() ? QPixmap() : ui::iconPixmap(iconName, kIconSide, iconColor, devicePixelRatioF());
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    if (m_clickable) {
        m_trailing = ui::iconPixmap(trailingIcon, kIconSide, QColor(), devicePixelRatioF());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(title);
    } else {
        m_trailing = QPixmap();
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QString());
    }
    update();
}

QSize HealthRow::sizeHint() const
{
    // Its height follows its width; the least size is all a column needs besides.
    return minimumSizeHint();
}

QString HealthRow::title() const
{
    return m_title->text();
}

QString HealthRow::subtitle() const
{
    return m_subtitle->text();
}

void HealthRow::activate()
{
    if (m_clickable)
        Q_EMIT clicked();
}

void HealthRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

void HealthRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centred in the height between the margins, as a layout centres a widget.
    const QRect room = contentsRect();
    const int top = room.top() + kVerticalMargin + (room.height() - 2 * kVerticalMargin - kIconSide) / 2;
    painter.drawPixmap(QPoint(room.left(), top), m_lead);
    if (!m_trailing.isNull())
        painter.drawPixmap(QPoint(room.right() + 1 - kIconSide, top), m_trailing);
}

void HealthRow::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}
