#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace ui {

// Buttons in the theme's variants; the style sheet keys on the "variant" property.
QPushButton *filledButton(const QString &text, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);
QPushButton *outlinedButton(const QString &text, const QString &iconName = QString(), QWidget *parent = nullptr);

} // namespace ui
