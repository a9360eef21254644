/*
 * Makes the Timelines page as a blank placeholder, ignoring the context.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

QWidget *createTimelinesScreen(const TripContext &)
{
    return new TilePlaceholderScreen(QStringLiteral("Timelines"));
}
