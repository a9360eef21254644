/*
 * Builds push buttons that differ in their "variant" property and share one setup in make().
 */
#include "platform/ui/buttons.h"

#include "platform/ui/icons.h"

#include <QPushButton>

namespace ui {
namespace {
QPushButton *make(const QString &text, const char *variant, QWidget *parent)
{
    // Callers pass plain text: text already escaped would be doubled again, "&&" becoming "&&&&".
    auto *button = new QPushButton(literalText(text), parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    // Otherwise Enter in a dialog could press whichever of these buttons has the focus.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}

QString literalText(const QString &text)
{
    QString out = text;
    return out.replace(u'&', QStringLiteral("&&"));
}

QPushButton *filledButton(const QString &text, QWidget *parent)
{
    return make(text, "filled", parent);
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    return make(text, "text", parent);
}

QPushButton *outlinedButton(const QString &text, const QString &iconName, QWidget *parent)
{
    auto *button = make(text, "outlined", parent);
    if (!iconName.isEmpty())
        button->setIcon(icon(iconName));
    return button;
}

} // namespace ui
