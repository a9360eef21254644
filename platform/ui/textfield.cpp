/*
 * Builds a frame around a QLineEdit, with an icon, a label above the text and a prefix before it.
 * The edit holds the text and the focus, while updateLabel() alone decides from those two where
 * the label reads and whether the prefix shows. It therefore has to run after every change of
 * text, focus or prefix, and the constructor, the event filter and setPrefixText() see to that.
 */
#include "platform/ui/textfield.h"

#include "platform/ui/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

TextField::TextField(const QString &label, QWidget *parent) : QFrame(parent), m_label(label)
{
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("textFieldIcon"));
    m_icon->hide();
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_floating = new QLabel(this);
    m_floating->setObjectName(QStringLiteral("textFieldLabel"));
    m_floating->setTextFormat(Qt::PlainText);
    column->addWidget(m_floating);

    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    m_prefix = new QLabel(this);
    m_prefix->setObjectName(QStringLiteral("textFieldPrefix"));
    m_prefix->setTextFormat(Qt::PlainText);
    m_prefix->hide();
    line->addWidget(m_prefix);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("textFieldEdit"));
    m_edit->setFrame(false);
    // The visible label moves between two widgets, so assistive tools get its text from the edit
    // directly.
    m_edit->setAccessibleName(label);
    // Focus events go to the edit and not to this frame, which can only see them through a filter.
    m_edit->installEventFilter(this);
    line->addWidget(m_edit, 1);
    column->addLayout(line);
    row->addLayout(column, 1);

    // Focus given to the frame by a caller is passed on to the edit.
    setFocusProxy(m_edit);
    // Also runs for setText(), not just for typing. The label is brought up to date before the
    // signal goes out.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        updateLabel();
        Q_EMIT textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
    // Sets the first state: with no text and no focus, the label stands in the edit as its
    // placeholder.
    updateLabel();
}

QString TextField::label() const
{
    return m_label;
}

void TextField::setLeadingIcon(const QString &iconName)
{
    // The colour is fixed in the pixmap at this call, so a later change of palette does not
    // recolour the icon.
    m_icon->setPixmap(iconPixmap(iconName, 24, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    m_icon->setVisible(!iconName.isEmpty());
}

void TextField::setPrefixText(const QString &prefix)
{
    m_prefix->setText(prefix);
    // Whether the prefix may show depends on the label too, so its visibility is left to
    // updateLabel().
    updateLabel();
}

void TextField::setObscured(bool obscured)
{
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already moved the focus when it sends these events, so hasFocus() gives the new
    // state. The event is only observed and still reaches the edit.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateLabel();
    return QFrame::eventFilter(watched, event);
}

void TextField::mousePressEvent(QMouseEvent *event)
{
    // A press on the padding, which the edit does not cover, starts editing as well.
    m_edit->setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void TextField::updateLabel()
{
    const bool focused = m_edit->hasFocus();
    const bool floating = focused || !m_edit->text().isEmpty();
    // Empty and idle: the label reads inside the field; otherwise it floats above the text.
    m_floating->setText(floating ? m_label : QString());
    m_edit->setPlaceholderText(floating ? QString() : m_label);
    // Held back while the label reads inside the field, where the prefix would stand in front of
    // it.
    m_prefix->setVisible(floating && !m_prefix->text().isEmpty());
    // An unset property reads as false, which matches the unfocused start. Comparing first avoids
    // a new polish on each keystroke; the polish itself is needed for the style sheet to notice
    // the changed property.
    if (property("focused").toBool() != focused) {
        setProperty("focused", focused);
        style()->unpolish(this);
        style()->polish(this);
    }
}

} // namespace ui
