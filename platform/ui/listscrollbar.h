#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

#include <optional>

class QStyleOptionSlider;

namespace ui {

// The long list's vertical scroll bar. It looks exactly like a plain QScrollBar (it has no
// Q_OBJECT of its own, so style sheets see a QScrollBar) and paints less:
// - Rows measured after a scroll step (those made in idle time) change the height of the list a
//   little, and so the bar's range, mostly without moving its slider by a pixel: the bar would
//   then be painted again just as it is. It is painted again only when its slider moves or
//   changes length.
// - Its groove is a full-height gradient, the costliest part of the bar to fill. While the bar is
//   at rest (no pointer over it, no button held), the groove is drawn by the style once per size,
//   look and pixel ratio into a picture, which every paint copies pixel for pixel; the style then
//   draws the rest (slider, arrows) over it.
class ListScrollBar final : public QScrollBar
{
public:
    ListScrollBar();

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What a change of range or steps can change in the bar's picture: where its slider is, and
    // whether it has any room to move.
    struct Looks
    {
        QRect slider;
        bool movable = false;
        bool operator==(const Looks &other) const = default;
    };
    // Everything the style's groove is drawn from.
    struct GrooveKey
    {
        QSize size;
        qreal pixelRatio = 1;
        qint64 palette = 0;
        QPalette::ColorGroup group = QPalette::Active;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QRect groove;
        bool operator==(const GrooveKey &other) const = default;
    };

    Looks looks() const;
    bool atRest(const QStyleOptionSlider &option) const;
    const QPixmap &groove(const QStyleOptionSlider &option, qreal pixelRatio);

    std::optional<Looks> m_painted;
    std::optional<GrooveKey> m_grooveKey;
    QPixmap m_groove;
};

} // namespace ui
