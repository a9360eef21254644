/*
 * Makes one blank placeholder for two tiles, titled Ideas or Itinerary by the flag.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

QWidget *createItineraryScreen(const TripContext &, bool ideas)
{
    return new TilePlaceholderScreen(ideas ? QStringLiteral("Ideas") : QStringLiteral("Itinerary"));
}
