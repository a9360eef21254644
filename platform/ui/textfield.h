#pragma once

#include <QFrame>
#include <QLineEdit>

class QLabel;

namespace ui {

// A one-line text field in the theme's outlined style, with a label that sits in the field while
// it is empty and floats to its top-left corner when it is focused or filled, and an optional
// leading icon and fixed prefix text.
class TextField final : public QFrame
{
    Q_OBJECT
public:
    explicit TextField(const QString &label, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    QString label() const;

    void setLeadingIcon(const QString &iconName);
    void setPrefixText(const QString &prefix);
    // Hidden text (passwords), drawn with the style's password character.
    void setObscured(bool obscured);
    void setInputHints(Qt::InputMethodHints hints) { m_edit->setInputMethodHints(hints); }

Q_SIGNALS:
    void textChanged(const QString &text);
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateLabel();

    QLabel *m_icon = nullptr;
    QLabel *m_prefix = nullptr;
    QLabel *m_floating = nullptr;
    QLineEdit *m_edit = nullptr;
    QString m_label;
};

} // namespace ui
