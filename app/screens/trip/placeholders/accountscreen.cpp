/*
 * Makes the Account page as a blank placeholder without the trip home bar.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/trip/placeholders/tileplaceholderscreen.h"

QWidget *createAccountScreen(Session &)
{
    return new TilePlaceholderScreen(QStringLiteral("Account"), false);
}
