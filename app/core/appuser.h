/*
 * Plain value type for a user, filled from one JSON record.
 */
#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

// The signed-in user.
struct AppUser
{
    // Empty when the record's id is absent or does not read as an integer.
    std::optional<qint64> id;
    QString email;
    QString displayName;

    static AppUser fromJson(const Json &record);
};
