#include "platform/ui/listscrollbar.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace ui {

namespace {

// The parts of the bar its groove picture stands for.
constexpr QStyle::SubControls kGrooveParts = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage;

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
        // The picture is drawn for the pixels the painter fills, which are those of the screen
        // or of a picture the bar is rendered into.
        const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        painter.drawPixmap(0, 0, groove(option, target ? target->devicePixelRatio() : devicePixelRatio()));
        option.subControls = QStyle::SC_All & ~kGrooveParts;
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

const QPixmap &ListScrollBar::groove(const QStyleOptionSlider &option, qreal pixelRatio)
{
    const GrooveKey key{option.rect.size(), pixelRatio, option.palette.cacheKey(), option.palette.currentColorGroup(),
                        option.state, option.direction,
                        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this)};
    if (m_grooveKey == key)
        return m_groove;
    m_groove = QPixmap(option.rect.size() * pixelRatio);
    m_groove.setDevicePixelRatio(pixelRatio);
    m_groove.fill(Qt::transparent);
    QStyleOptionSlider grooveOption = option;
    grooveOption.subControls = kGrooveParts;
    grooveOption.activeSubControls = QStyle::SC_None;
    QPainter painter(&m_groove);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &grooveOption, &painter, this);
    m_grooveKey = key;
    return m_groove;
}

} // namespace ui
