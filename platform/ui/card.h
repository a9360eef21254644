#pragma once

#include <QColor>
#include <QFrame>
#include <QStyle>

#include <memory>

class QVBoxLayout;

namespace ui {

class CardBackground;

// A rounded card (look from the theme) holding a column of widgets with 16 px padding.
class Card : public QFrame
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
    ~Card() override;

    QVBoxLayout *column() const { return m_column; }
    void addWidget(QWidget *widget, int stretch = 0);
    void setPadding(int padding);
    // Replaces the theme's card colour for this card only.
    void setColor(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintStyled(QPainter &painter, const QRect &rect, bool border) const;

    QVBoxLayout *m_column = nullptr;
    // The look the card was last painted with, kept until its style, state or screen changes.
    std::shared_ptr<const CardBackground> m_look;
    bool m_lookKnown = false;
    QStyle::State m_lookState;
    qreal m_lookRatio = 0;
};

} // namespace ui
