#pragma once

#include <QPalette>
#include <QRgb>
#include <QString>

class QApplication;

// The program's look: one palette plus one style sheet, built from the colours below.
struct Theme
{
    QPalette palette;
    QString styleSheet;
};

namespace theme {
// Colours the screens share; screens use these names rather than repeating the values.
inline constexpr QRgb primary = 0xFFFF6B57;
inline constexpr QRgb surface = 0xFFFFF7EE;
inline constexpr QRgb ink = 0xFF2D2A26;
inline constexpr QRgb border = 0xFFF3E8DA;
inline constexpr QRgb muted = 0xFF7A736A;
inline constexpr QRgb danger = 0xFFE84E3A;
inline constexpr QRgb tripHome = 0xFFFFD60A;
inline constexpr QRgb card = 0xFFFFFFFF;
// The address book's avatars: a trip member's card and someone met on the trip.
inline constexpr QRgb memberAvatar = 0xFF14B8A6;
inline constexpr QRgb metAvatar = 0xFFF59E0B;
} // namespace theme

Theme buildTheme();

// Installs the theme on the application (style, palette and style sheet).
void applyTheme(QApplication &app, const Theme &theme);
