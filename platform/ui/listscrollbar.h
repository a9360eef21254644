#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

#include <optional>

class QStyleOptionSlider;

namespace ui {

// The vertical scroll bar of the long list and of the scroll column. It looks exactly like a plain
// QScrollBar (it has no Q_OBJECT of its own, so style sheets see a QScrollBar) and paints less:
// - Rows measured after a scroll step (those made in idle time) change the height of the list a
//   little, and so the bar's range, mostly without moving its slider by a pixel: the bar would
//   then be painted again just as it is. It is painted again only when its slider moves or
//   changes length.
// - Its groove is a full-height gradient and its slider a gradient as long as the slider, the
//   costliest parts of the bar to fill. While the bar is at rest (no pointer over it, no button
//   held), each is drawn by the style once per size, look and pixel ratio into a picture, which
//   every paint copies pixel for pixel, a band at a time (see forEachBand); the style then draws
//   the rest (the arrows) over them.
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
    // A part of the bar as the style draws it, kept while what it is drawn from stays the same.
    class Picture
    {
    public:
        // The picture of `parts` of `bar` over the rectangle `at` of the bar. `placed` is what
        // the parts' look depends on besides the bar's look: where they lie, in the picture or in
        // the bar.
        const QPixmap &picture(const ListScrollBar &bar, const QStyleOptionSlider &option, QStyle::SubControls parts,
                               const QRect &at, const QRect &placed, qreal pixelRatio);

    private:
        // Everything the style draws the part from.
        struct Key
        {
            QSize size;
            qreal pixelRatio = 1;
            qint64 palette = 0;
            QPalette::ColorGroup group = QPalette::Active;
            QStyle::State state;
            Qt::LayoutDirection direction = Qt::LeftToRight;
            QRect placed;
            bool operator==(const Key &other) const = default;
        };
        std::optional<Key> m_key;
        QPixmap m_picture;
    };

    Looks looks() const;
    bool atRest(const QStyleOptionSlider &option) const;

    std::optional<Looks> m_painted;
    Picture m_groove;
    Picture m_slider;
};

} // namespace ui
