/*
 * Builds the program's look as a palette plus a style sheet, and installs both on the application.
 * Both parts draw on the same theme colours and on the extra tones below, so a tone changed here
 * changes in both wherever both use it. buildTheme() only makes values; applyTheme() puts them
 * into effect in a fixed order: base style, palette, font, then sheet. The sheet is written with
 * @names for colours, which are replaced by hex values before it is returned.
 */
#include "app/theme.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QStyleFactory>

namespace {

// Tones derived from the seed colour, as a light material scheme lays them out.
constexpr QRgb kOutline = 0xFF857370;
// Used in the palette only, as Midlight; the sheet has no name for it.
constexpr QRgb kTrackOff = 0xFFF0E4DC;
// Fills floating buttons and the checked segment of a segmented button.
constexpr QRgb kPrimaryContainer = 0xFFFFDAD4;
// The text colour on kPrimaryContainer; change the two together to keep the text readable.
constexpr QRgb kOnPrimaryContainer = 0xFF410001;
// The dark ground of the snack bar and of tool tips, the latter both in the palette and in the
// sheet.
constexpr QRgb kInverseSurface = 0xFF362F2D;
// The light text that belongs on kInverseSurface.
constexpr QRgb kInverseOnSurface = 0xFFFBEEEB;

// Gives "#rrggbb" and drops the alpha byte: 0xFF857370 becomes "#857370". A translucent colour
// would turn opaque here, which is why the sheet spells those out as rgba().
QString hex(QRgb rgb)
{
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

// Supplies the colours for whatever the sheet does not style, and for code that reads a widget's
// palette. Each setColor() without a group sets the active, inactive and disabled colours at once,
// so colours for a single group must come after these.
QPalette buildPalette()
{
    QPalette p;
    const QColor surface = QColor::fromRgba(theme::surface);
    const QColor ink = QColor::fromRgba(theme::ink);
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, Qt::white);
    // The ground of every second row in item views that alternate their row colours.
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(theme::border));
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::BrightText, Qt::white);
    // Selected text and items: white on the primary colour.
    p.setColor(QPalette::Highlight, QColor::fromRgba(theme::primary));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(theme::muted));
    p.setColor(QPalette::Link, QColor::fromRgba(theme::primary));
    // Light, Midlight, Mid, Dark and Shadow are the roles a style uses for bevels and frames. They
    // are set to theme tones so that frames the sheet leaves alone still match.
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor::fromRgba(kTrackOff));
    p.setColor(QPalette::Mid, QColor::fromRgba(kOutline));
    p.setColor(QPalette::Dark, QColor::fromRgba(theme::muted));
    // Black at an alpha of 60 out of 255, about 24 percent, so what lies beneath shows through.
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));
    // The QToolTip rule in the sheet uses the same pair of colours; keep both in step.
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(kInverseSurface));
    p.setColor(QPalette::ToolTipText, QColor::fromRgba(kInverseOnSurface));
    QColor faded = ink;
    // An alpha of 0.38 is 97 out of 255, the same strength the sheet gives the text of disabled
    // buttons in its rgba() values.
    faded.setAlphaF(0.38);
    // Overrides the disabled group only, and has to follow the general calls above, which would
    // otherwise set these three roles back to full ink.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faded);
    return p;
}

// Returns the sheet with its colours filled in. In selectors "ui--Card" stands for the class
// ui::Card, since Qt style sheets write "--" for "::". Where two rules match equally well the
// later one wins, so the general QPushButton rule comes before its variants and segments. Rules
// that test a property, such as busy or packed, are matched when a widget is polished; code that
// changes such a property later has to have the widget polished again.
QString buildStyleSheet()
{
    // NOTE: the kit in platform/ui names its parts by object name and by the "variant",
    // "segment" and "role" properties; the selectors below follow those names.
    QString css = QStringLiteral(R"(
ui--Page, QWidget#pageBodyArea, QWidget#scrollColumnViewport, QScrollArea, QDialog { background: @surface; }
ui--LongList[fitsContent="true"], ui--LongList[fitsContent="true"] > QWidget#qt_scrollarea_viewport,
ui--LongList[fitsContent="true"] > QWidget#qt_scrollarea_viewport > QWidget#longListContent { background: transparent; }
QWidget#pageTitleBar { background: @surface; color: @ink; }
QLabel#pageTitle { font-size: 22px; font-weight: 800; color: @ink; }
ui--Modal { background: transparent; }
QFrame#modalPanel { background: @surface; border-radius: 24px; }
QLabel#modalTitle { font-size: 22px; font-weight: 700; color: @ink; }
QLabel { color: @ink; }
QLabel[role="secondary"] { color: @muted; }
QLabel[role="heading"] { font-size: 18px; font-weight: 800; }
QLabel[role="rowTitle"] { font-size: 15px; font-weight: 600; }

ui--Card { background: @card; border: 1px solid @border; border-radius: 20px; }
ui--Card[continuesAbove="true"] { border-top: none; border-top-left-radius: 0; border-top-right-radius: 0; }
ui--Card[continuesBelow="true"] { border-bottom: none; border-bottom-left-radius: 0; border-bottom-right-radius: 0; }
ui--Chip { font-size: 12px; }
/* Rows of long lists are styled here rather than by sheets of their own: a widget's own sheet
   gives it a style of its own, made and polished again for every row. */
EntryRow { qproperty-titleWeight: 600; qproperty-subtitleColor: @muted; }
QLabel#timelineTitle { font-weight: 700; }
QLabel#postAuthor { font-weight: 800; }
QLabel#pickedUpHeading { font-size: 16px; font-weight: 800; }
QLabel#pickupBox { background: #1414b8a6; border-radius: 10px; padding: 10px; font-weight: 600; }
QToolButton#itemMenuButton::menu-indicator { image: none; width: 0px; }
/* The packing lists: a list's title, its group headings, the lines of its rows (a packed item's
   name crossed out) and the rows of a list another member shares. */
QLabel#listTitle { font-weight: 800; font-size: 20px; }
QLabel#groupHeading { color: @danger; font-weight: 800; }
QLabel#itemName { font-weight: 600; font-size: 16px; }
QLabel#itemName[packed="true"] { text-decoration: line-through; }
QLabel#itemDetail { color: @muted; font-weight: 400; }
QLabel#itemNote { color: @muted; font-weight: 400; font-size: 13px; }
QLabel#itemLoaned { color: @danger; font-weight: 800; font-size: 13px; }
QLabel#privateMark { color: @danger; font-weight: 700; font-size: 13px; }
QLabel#quantityLabel { font-weight: 700; }
QLabel#sharedItemName[packed="true"] { text-decoration: line-through; }
QLabel#sharedItemLine, QLabel#noSharedText { color: @muted; }
/* The address book's cards. */
ContactCard > QLabel#entryTitle { font-weight: 600; }
/* The three dots already say "menu". */
ContactCard > QToolButton#entryMenuButton::menu-indicator { image: none; width: 0px; }
QLabel#addressBookFootnote { font-size: 12px; color: @muted; }

QPushButton {
  background: @primary; color: #ffffff; border: none; border-radius: 16px;
  min-height: 52px; min-width: 64px; padding: 0 24px; font-size: 17px; font-weight: 700;
}
QPushButton:hover { background: #f4604c; }
QPushButton:pressed { background: #e55844; }
QPushButton:disabled { background: rgba(45, 42, 38, 31); color: rgba(45, 42, 38, 97); }
QPushButton[busy="true"]:disabled { background: rgba(255, 107, 87, 153); }
QPushButton[variant="text"], QPushButton[variant="destructive"] {
  background: transparent; color: @primary; min-height: 40px; min-width: 0; padding: 0 12px;
  border-radius: 20px; font-size: 15px; font-weight: 600;
}
QPushButton[variant="destructive"] { color: @danger; }
QPushButton[variant="text"]:hover, QPushButton[variant="destructive"]:hover { background: rgba(255, 107, 87, 20); }
QPushButton[variant="text"]:disabled, QPushButton[variant="destructive"]:disabled { background: transparent; color: rgba(45, 42, 38, 97); }
QPushButton[variant="outlined"] {
  background: transparent; color: @primary; border: 1px solid @outline; min-height: 40px;
  border-radius: 20px; padding: 0 20px; font-size: 15px; font-weight: 600;
}
QPushButton[variant="outlined"][tone="danger"] { color: @danger; border-color: @danger; min-height: 52px; }
QPushButton[variant="outlined"]:hover { background: rgba(255, 107, 87, 20); }
QPushButton[variant="outlined"]:disabled { background: transparent; color: rgba(45, 42, 38, 97); border-color: rgba(45, 42, 38, 31); }
QPushButton[variant="floating"] {
  background: @primaryContainer; color: @onPrimaryContainer; border-radius: 16px; min-height: 56px;
  padding: 0 20px; font-size: 15px; font-weight: 600;
}
QPushButton[segment] {
  background: transparent; color: @ink; border: 1px solid @outline; border-radius: 0px;
  min-height: 40px; min-width: 0; padding: 0 12px; font-size: 14px; font-weight: 600;
}
QPushButton[segment]:hover { background: rgba(45, 42, 38, 15); }
QPushButton[segment]:checked { background: @primaryContainer; color: @onPrimaryContainer; }
QPushButton[segment="first"] { border-top-left-radius: 20px; border-bottom-left-radius: 20px; }
QPushButton[segment="middle"] { border-left: none; }
QPushButton[segment="last"] { border-left: none; border-top-right-radius: 20px; border-bottom-right-radius: 20px; }
QPushButton[segment="only"] { border-radius: 20px; }

QPushButton#TripHomeButton {
  background: @tripHome; color: @ink; border-radius: 14px; min-height: 54px; font-size: 19px; font-weight: 800;
}
QPushButton#TripHomeButton:hover { background: #f5cc00; }

QToolButton { border: none; border-radius: 20px; padding: 8px; color: @ink; }
QToolButton:hover { background: rgba(45, 42, 38, 20); }
QToolButton[stacked="true"] { border-radius: 12px; padding: 2px 6px; }

ui--TextField { background: #ffffff; border: 1px solid @border; border-radius: 14px; min-height: 56px; }
ui--TextField[focused="true"] { border: 2px solid @primary; }
ui--TextField QLineEdit {
  background: transparent; border: none; padding: 0; font-size: 16px; color: @ink;
  lineedit-password-character: 8226;
}
QLabel#textFieldLabel { font-size: 12px; color: @muted; background: transparent; }
QLabel#textFieldPrefix { font-size: 16px; color: @ink; background: transparent; }
QLabel#textFieldIcon { background: transparent; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit {
  background: #ffffff; border: 1px solid @border; border-radius: 14px; padding: 8px 12px; color: @ink;
}
/* The arrows sit inside the rounded field: left to the base style, they come with a square
   button frame that stands over the field's right edge. */
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(:/look/arrow-down.png); width: 24px; height: 24px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; width: 28px; }
QAbstractSpinBox::up-arrow { image: url(:/look/arrow-up.png); width: 18px; height: 18px; }
QAbstractSpinBox::down-arrow { image: url(:/look/arrow-down.png); width: 18px; height: 18px; }

ui--SnackBarHost { background: @inverseSurface; border-radius: 8px; }
QLabel#snackBarText { color: @inverseOnSurface; font-size: 14px; }

QToolTip { background: @inverseSurface; color: @inverseOnSurface; border: none; padding: 4px 8px; }
)");
    // Order matters where one name begins another: "@primaryContainer" must be replaced before
    // "@primary", or it would end up as a hex colour followed by "Container".
    // "@onPrimaryContainer" is not at risk, because the "@" is part of the match. Check a new name
    // against this before adding its row.
    const std::pair<const char *, QRgb> colours[] = {
        {"@primaryContainer", kPrimaryContainer}, {"@onPrimaryContainer", kOnPrimaryContainer},
        {"@inverseSurface", kInverseSurface},     {"@inverseOnSurface", kInverseOnSurface},
        {"@primary", theme::primary},             {"@surface", theme::surface},
        {"@ink", theme::ink},                     {"@border", theme::border},
        {"@muted", theme::muted},                 {"@danger", theme::danger},
        {"@outline", kOutline},                   {"@card", theme::card},
        {"@tripHome", theme::tripHome},
    };
    // Replaces every occurrence of the name, matching case. A name used in the sheet but absent
    // from the table would stay there as plain text, so each new @name needs a row.
    for (const auto &[name, rgb] : colours)
        css.replace(QLatin1String(name), hex(rgb));
    return css;
}

} // namespace

// Needs no application object as an argument and changes nothing on screen; the result takes
// effect through applyTheme().
Theme buildTheme()
{
    return Theme{buildPalette(), buildStyleSheet()};
}

void applyTheme(QApplication &app, const Theme &theme)
{
    // The factory returns null for a style it does not know, and then the current style stays. The
    // application takes ownership of the new one. Fusion draws whatever the sheet leaves open, so
    // those parts look alike on every platform.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // Comes after setStyle(), because changing the style can reset the application's palette.
    app.setPalette(theme.palette);
    // The text size every widget starts from. Given as the application's font rather than by a
    // rule for every widget, it is there before a widget is first styled (sizes measured while a
    // screen is built come out right) and spares each new widget a font change when it is styled.
    QFont font = app.font();
    // Only the size changes; family and other attributes stay those of the current font. Pixels
    // are also the unit of the sheet, whose rules override this size where they name one, as the
    // 22px page title does.
    font.setPixelSize(15);
    app.setFont(font);
    // Comes last, so widgets are styled with the base style, palette and font already in place.
    app.setStyleSheet(theme.styleSheet);
}
