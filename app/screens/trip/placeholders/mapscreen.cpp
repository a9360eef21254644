/*
 * Builds a Map page with an empty body and the trip home bar, and keeps the trip's context for
 * context() to return.
 */
#include "app/screens/trip/placeholders/mapscreen.h"

#include "app/screens/common/triphomebutton.h"
#include "app/screens/trip/tilescreens.h"

MapScreen::MapScreen(const TripContext &context, QWidget *parent) : ui::Page(parent), m_context(context)
{
    setObjectName(QStringLiteral("mapScreen"));
    setTitle(QStringLiteral("Map"));
    setTitleBottom(tripHomeBarBottom());
    setBody(new QWidget);
}

QWidget *createMapScreen(const TripContext &context)
{
    return new MapScreen(context);
}
