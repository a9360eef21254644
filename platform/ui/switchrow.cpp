/*
 * Lays out the texts beside a switch and leaves the checked state to that switch, so the row holds
 * no copy that could differ. A press on the row becomes a click on the switch, and listeners
 * connect to the switch itself.
 */
#include "platform/ui/switchrow.h"

#include "platform/ui/switch.h"
#include "platform/ui/textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace ui {

SwitchRow::SwitchRow(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TextLabel(title, this);
    m_title->setObjectName(QStringLiteral("switchRowTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    // Without a subtitle no label is made and m_subtitle stays null.
    if (!subtitle.isEmpty()) {
        m_subtitle = new TextLabel(subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("switchRowSubtitle"));
        m_subtitle->setProperty("role", QStringLiteral("secondary"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setWordWrap(true);
        texts->addWidget(m_subtitle);
    }
    // The texts take all the spare width, which pushes the switch to the right edge.
    row->addLayout(texts, 1);
    m_switch = new Switch(this);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

bool SwitchRow::isChecked() const
{
    return m_switch->isChecked();
}

void SwitchRow::setChecked(bool on)
{
    // Moves the switch without changeRequested(), which only a click brings.
    m_switch->setChecked(on);
}

QString SwitchRow::title() const
{
    return m_title->text();
}

void SwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the row and released outside it does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_switch->isEnabled())
        m_switch->click();
    QWidget::mouseReleaseEvent(event);
}

} // namespace ui
