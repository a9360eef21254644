#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace ui {

// A text for a button or check box shown exactly as written: each ampersand is doubled, so none
// is taken as a shortcut marker ("Pick date & time" must not read "Pick date _time").
QString literalText(const QString &text);

// Buttons in the theme's variants; the style sheet keys on the "variant" property.
QPushButton *filledButton(const QString &text, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);
QPushButton *outlinedButton(const QString &text, const QString &iconName = QString(), QWidget *parent = nullptr);

} // namespace ui
