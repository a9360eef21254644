/*
 * Watches the field's inner line edit for focus and the field for text changes, and answers both
 * by queuing a placeholder update.
 */
#include "app/screens/shared/focushint.h"

#include "platform/ui/textfield.h"

#include <QEvent>
#include <QLineEdit>

FocusHint::FocusHint(ui::TextField *field, QString hint)
    : QObject(field)
    , m_field(field)
    , m_hint(std::move(hint))
{
    field->lineEdit()->installEventFilter(this);
    connect(field, &ui::TextField::textChanged, this, &FocusHint::later);
}

bool FocusHint::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        later();
    return false;
}

void FocusHint::later()
{
    // Focus and text are checked when the queued call runs, as either may have changed since it
    // was queued.
    QMetaObject::invokeMethod(this, [this] {
        QLineEdit *edit = m_field->lineEdit();
        if (edit->hasFocus() && edit->text().isEmpty())
            edit->setPlaceholderText(m_hint);
    }, Qt::QueuedConnection);
}
