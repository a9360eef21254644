#include "app/screens/health/healthrow.h"

#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

HealthRow::HealthRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
                     const QString &trailingIcon, QWidget *parent)
    : QFrame(parent), m_iconName(iconName), m_clickable(!trailingIcon.isEmpty())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(16);

    auto *lead = new QLabel;
    lead->setObjectName(QStringLiteral("rowIcon"));
    lead->setPixmap(ui::iconPixmap(iconName, 24, iconColor, devicePixelRatioF()));
    layout->addWidget(lead, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(subtitle);
    m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);
    // Only once it is inside the row: shown while it had no parent, it would be a window.
    m_subtitle->setVisible(!subtitle.isEmpty());

    if (m_clickable) {
        auto *trail = new QLabel;
        trail->setObjectName(QStringLiteral("rowTrailing"));
        trail->setPixmap(ui::iconPixmap(trailingIcon, 24, QColor(), devicePixelRatioF()));
        layout->addWidget(trail, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(title);
    }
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
    QFrame::mouseReleaseEvent(event);
}

void HealthRow::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}
