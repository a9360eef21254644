#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace ui {

// An indeterminate circular progress indicator; it animates only while visible.
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr);
    Spinner(int diameter, const QColor &color, QWidget *parent = nullptr);

    void setDiameter(int diameter);
    int diameter() const { return m_diameter; }
    // An invalid colour follows the palette's highlight (the theme's primary colour).
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter = 36;
    QColor m_color;
    int m_step = 0;
    QTimer m_timer;
};

} // namespace ui
