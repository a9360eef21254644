#include "platform/ui/busybutton.h"

#include "platform/ui/spinner.h"

#include <QStyle>

namespace ui {

BusyButton::BusyButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setProperty("variant", QStringLiteral("filled"));
    setAutoDefault(false);
    m_spinner = new Spinner(22, Qt::white, this);
    m_spinner->setObjectName(QStringLiteral("busySpinner"));
    m_spinner->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    // The style sheet keeps a busy button's colour so that its white spinner stays visible.
    setProperty("busy", busy);
    style()->unpolish(this);
    style()->polish(this);
    if (busy && m_showsSpinner) {
        m_label = text();
        // Keep the width the label gave the button.
        setMinimumWidth(width());
        setText(QString());
        m_spinner->setGeometry((width() - 22) / 2, (height() - 22) / 2, 22, 22);
        m_spinner->show();
    } else if (!busy && !m_spinner->isHidden()) {
        m_spinner->hide();
        setText(m_label);
        setMinimumWidth(0);
    }
}

bool BusyButton::isShowingSpinner() const
{
    return !m_spinner->isHidden();
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->setGeometry((width() - 22) / 2, (height() - 22) / 2, 22, 22);
}

} // namespace ui
