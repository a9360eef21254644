#pragma once

#include <QAbstractButton>

namespace ui {

// An on/off switch. Pressing it asks for the other state with changeRequested(); by default it
// then moves at once. A controlled switch does not move by itself: its owner answers the request
// with setChecked() (for example once the server has accepted the change).
class Switch final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);

    void setControlled(bool controlled) { m_controlled = controlled; }
    bool isControlled() const { return m_controlled; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void changeRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_controlled = false;
};

} // namespace ui
