#include "app/screens/itinerary/entryrow.h"

#include "app/theme.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

EntryRow::EntryRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
                   QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    if (!iconName.isEmpty()) {
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("rowIcon"));
        icon->setProperty("iconName", iconName);
        icon->setPixmap(ui::iconPixmap(iconName, 24, iconColor, devicePixelRatioF()));
        icon->setFixedSize(24, 24);
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle);
    m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(theme::muted));
    m_subtitle->setPalette(palette);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

QString EntryRow::title() const
{
    return m_title->text();
}

QString EntryRow::subtitle() const
{
    return m_subtitle->text();
}

void EntryRow::setTrailing(QWidget *widget)
{
    static_cast<QHBoxLayout *>(layout())->addWidget(widget, 0, Qt::AlignVCenter);
}

void EntryRow::setOnClicked(std::function<void()> handler)
{
    m_onClicked = std::move(handler);
    setCursor(m_onClicked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onClicked ? Qt::StrongFocus : Qt::NoFocus);
}

void EntryRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void EntryRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_onClicked) {
        // The handler may delete this row (a rebuilt list): nothing may follow it.
        const auto handler = m_onClicked;
        handler();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void EntryRow::keyPressEvent(QKeyEvent *event)
{
    if (m_onClicked && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        const auto handler = m_onClicked;
        handler();
        return;
    }
    QFrame::keyPressEvent(event);
}
