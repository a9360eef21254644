/*
 * Makes the account page the hub opens, working on the given session.
 */
#include "app/screens/trip/tilescreens.h"

#include "app/screens/account/accountscreen.h"

QWidget *createAccountScreen(Session &session)
{
    return new AccountScreen(session);
}
