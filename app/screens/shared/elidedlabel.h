#pragma once

#include "platform/ui/textlabel.h"

// A tool tip that shows a text as written: a plain tool tip would read markup in it as rich text.
QString literalToolTip(const QString &text);

// A one-line plain-text label that cuts its text with an ellipsis to the width it is given. It keeps
// the cut line laid out: rows of long lists show one each, painted on every scroll step.
class ElidedLabel final : public ui::TextLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
    // Whether the text shown is the full text cut to the label's present width.
    bool m_cut = false;
};
