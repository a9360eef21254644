#include "platform/ui/listscrollbar.h"

#include "platform/ui/paintbands.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace ui {

namespace {

// The parts of the bar its groove picture stands for.
constexpr QStyle::SubControls kGrooveParts = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage;

// How far past its rectangle the style may draw the slider.
constexpr int kSliderOverhang = 2;

} // namespace

ListScrollBar::ListScrollBar() : QScrollBar(Qt::Vertical) {}

void ListScrollBar::sliderChange(SliderChange change)
{
    if ((change == SliderRangeChange || change == SliderStepsChange) && m_painted && *m_painted == looks())
        return;
    QScrollBar::sliderChange(change);
}

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    if (!atRest(option)) {
        // Hovered or pressed parts are known only to QScrollBar itself.
        QScrollBar::paintEvent(event);
    } else {
        QStylePainter painter(this);
        // The pictures are drawn for the pixels the painter fills.
        const qreal ratio = targetPixelRatio(painter);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        // The style draws the slider's edges a little past the slider's rectangle.
        const QRect sliderPicture =
            slider.adjusted(-kSliderOverhang, -kSliderOverhang, kSliderOverhang, kSliderOverhang) & rect();
        // The groove is drawn by where its parts lie in the bar; the slider looks the same
        // wherever it lies.
        const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
        drawInBands(painter, QPoint(), m_groove.picture(*this, option, kGrooveParts, rect(), groove, ratio), event->rect());
        if (slider.isValid())
            drawInBands(painter, sliderPicture.topLeft(),
                        m_slider.picture(*this, option, QStyle::SC_ScrollBarSlider, sliderPicture,
                                         slider.translated(-sliderPicture.topLeft()), ratio),
                        event->rect());
        option.subControls = QStyle::SC_All & ~(kGrooveParts | QStyle::SC_ScrollBarSlider);
        option.activeSubControls = QStyle::SC_None;
        painter.drawComplexControl(QStyle::CC_ScrollBar, option);
    }
    m_painted = looks();
}

ListScrollBar::Looks ListScrollBar::looks() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this), minimum() < maximum()};
}

// At rest no part of the bar is hovered or pressed, which is how QScrollBar then paints it; a bar
// that fades in and out draws its groove by the moment and is never at rest.
bool ListScrollBar::atRest(const QStyleOptionSlider &option) const
{
    return !underMouse() && !isSliderDown() && QGuiApplication::mouseButtons() == Qt::NoButton
        && !style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this);
}

const QPixmap &ListScrollBar::Picture::picture(const ListScrollBar &bar, const QStyleOptionSlider &option,
                                              QStyle::SubControls parts, const QRect &at, const QRect &placed,
                                              qreal pixelRatio)
{
    const Key key{at.size(), pixelRatio, option.palette.cacheKey(), option.palette.currentColorGroup(),
                  option.state, option.direction, placed};
    if (m_key == key)
        return m_picture;
    m_picture = QPixmap(at.size() * pixelRatio);
    m_picture.setDevicePixelRatio(pixelRatio);
    m_picture.fill(Qt::transparent);
    QStyleOptionSlider partOption = option;
    partOption.subControls = parts;
    partOption.activeSubControls = QStyle::SC_None;
    QPainter painter(&m_picture);
    painter.translate(-at.topLeft());
    bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &partOption, &painter, &bar);
    m_key = key;
    return m_picture;
}

} // namespace ui
