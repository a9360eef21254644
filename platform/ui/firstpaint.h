#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs `then` once, on the turn of the event loop after `widget` was first painted; nothing
// when the widget goes away before that.
void afterFirstPaint(QWidget *widget, std::function<void()> then);

} // namespace ui
