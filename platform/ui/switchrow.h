#pragma once

#include <QWidget>

class QLabel;

namespace ui {

class Switch;

// A list row with a title, an optional grey subtitle and a switch at its right; pressing the row
// presses the switch.
class SwitchRow final : public QWidget
{
    Q_OBJECT
public:
    explicit SwitchRow(const QString &title, const QString &subtitle = QString(), QWidget *parent = nullptr);

    Switch *switchButton() const { return m_switch; }
    bool isChecked() const;
    void setChecked(bool on);
    QString title() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    Switch *m_switch = nullptr;
};

} // namespace ui
