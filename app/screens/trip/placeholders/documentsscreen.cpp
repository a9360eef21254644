/*
 * Makes the Documents page as a blank placeholder, ignoring the context.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

QWidget *createDocumentsScreen(const TripContext &)
{
    return new TilePlaceholderScreen(QStringLiteral("Documents"));
}
