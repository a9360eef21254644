/*
 * Presets a chip's text, lock icon and theme colours; the rest of its behaviour is the base
 * class's.
 */
#include "app/screens/common/onlymechip.h"

#include "app/theme.h"

OnlyMeChip::OnlyMeChip(QWidget *parent) : ui::Chip(QStringLiteral("Only me"), QStringLiteral("lock"), parent)
{
    setObjectName(QStringLiteral("OnlyMeChip"));
    setIconSize(14);
    setBackground(QColor::fromRgba(theme::border));
    setForeground(QColor::fromRgba(theme::ink));
}
