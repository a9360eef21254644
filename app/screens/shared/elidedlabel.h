#pragma once

#include <QLabel>

// A one-line plain-text label that cuts its text with an ellipsis to the width it is given.
class ElidedLabel final : public QLabel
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
