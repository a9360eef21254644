/*
 * Keeps one height together with the width it was worked out for; a new text or an event that
 * touches the layout sets the width to -1, which makes the next question count afresh.
 */
#include "app/screens/packing/rowlabel.h"

#include <QEvent>

RowLabel::RowLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void RowLabel::setText(const QString &text)
{
    // An unchanged text keeps the stored height.
    if (text == QLabel::text())
        return;
    m_width = -1;
    QLabel::setText(text);
}

int RowLabel::heightForWidth(int width) const
{
    if (width != m_width) {
        m_height = QLabel::heightForWidth(width);
        m_width = width;
    }
    return m_height;
}

bool RowLabel::event(QEvent *event)
{
    // Anything that changes how the text is laid out forgets the height.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::Polish:
    case QEvent::LayoutDirectionChange:
        // Done before QLabel handles the event, so a height asked for meanwhile is not the old
        // one.
        m_width = -1;
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
