#include "app/screens/itinerary/entryrow.h"

#include "app/screens/shared/elidedlabel.h"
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
    // One-line labels: rows stay cheap to lay out in lists of thousands; long texts are cut.
    m_title = new ElidedLabel(title);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    // Looks come from the theme's roles: a style sheet of their own would be parsed again for
    // every row of a long list.
    m_title->setProperty("role", QStringLiteral("rowTitle"));
    texts->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        for (const QString &line : subtitle.split(QLatin1Char('\n'))) {
            auto *label = new ElidedLabel(line);
            label->setObjectName(QStringLiteral("rowSubtitle"));
            label->setProperty("role", QStringLiteral("secondary"));
            texts->addWidget(label);
            m_subtitle.append(label);
        }
    }
    row->addLayout(texts, 1);
}

QString EntryRow::title() const
{
    return m_title->fullText();
}

QString EntryRow::subtitle() const
{
    QStringList lines;
    for (const ElidedLabel *line : m_subtitle)
        lines.append(line->fullText());
    return lines.join(QLatin1Char('\n'));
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
