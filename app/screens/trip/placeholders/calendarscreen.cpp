/*
 * Makes the Calendar page as a blank placeholder, ignoring the context.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

QWidget *createCalendarScreen(const TripContext &)
{
    return new TilePlaceholderScreen(QStringLiteral("Calendar"));
}
