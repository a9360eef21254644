/*
 * Makes the Address Book page as a blank placeholder with the trip home bar.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

QWidget *createAddressBookScreen(const TripContext &)
{
    return new TilePlaceholderScreen(QStringLiteral("Address Book"));
}
