#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>

class QVBoxLayout;

namespace ui {

// A rounded card (look from the theme) holding a column of widgets with 16 px padding.
class Card : public QFrame
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    void addWidget(QWidget *widget, int stretch = 0);
    void setPadding(int padding);
    // Replaces the theme's card colour for this card only.
    void setColor(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLook(QPainter &painter, const QRect &as, const QRect &clip) const;

    QVBoxLayout *m_column = nullptr;
    // One row of the card's straight middle as the style draws it, for the card's width.
    QPixmap m_middleRow;
};

} // namespace ui
