/*
 * Turns a server record into a user, leaving a field empty when no key gives a value.
 */
#include "app/core/appuser.h"

AppUser AppUser::fromJson(const Json &record)
{
    AppUser user;
    user.id = pickInt(record, {"id"});
    user.email = pickStr(record, {"email"}).value_or(QString());
    // An empty text counts as missing, so the next spelling is tried.
    user.displayName = pickStr(record, {"display_name", "displayName", "name"}).value_or(QString());
    return user;
}
