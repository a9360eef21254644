#include "app/screens/shared/elidedlabel.h"

QString literalToolTip(const QString &text)
{
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : ui::TextLabel(QString(), parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(text.isEmpty() ? QString() : literalToolTip(text));
    // Until a layout gives the label its width there is nothing to cut to: a line of text is as
    // tall whole as cut, and the resize that comes with the first show cuts it.
    const bool oneLine =
        !text.contains(u'\n') && !text.contains(QChar::LineSeparator) && !text.contains(QChar::ParagraphSeparator);
    if (!testAttribute(Qt::WA_Resized) && oneLine) {
        setText(text);
        m_cut = false;
        return;
    }
    elide();
}

void ElidedLabel::setVisible(bool visible)
{
    // Shown without ever being placed: cut to the size it was made with, which it is then sized to.
    if (visible && !m_cut && !testAttribute(Qt::WA_Resized))
        elide();
    ui::TextLabel::setVisible(visible);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, ui::TextLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    ui::TextLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width())));
    m_cut = true;
}
