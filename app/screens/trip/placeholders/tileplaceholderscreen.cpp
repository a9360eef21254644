/*
 * Builds a page with a title and an empty body, adding the trip home bar unless the caller turns
 * it off.
 */
#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

#include "app/screens/common/triphomebutton.h"

TilePlaceholderScreen::TilePlaceholderScreen(const QString &title, bool tripHomeBar, QWidget *parent)
    : ui::Page(parent)
{
    setObjectName(QStringLiteral("tilePlaceholderScreen"));
    setTitle(title);
    if (tripHomeBar)
        setTitleBottom(tripHomeBarBottom());
    setBody(new QWidget);
}
