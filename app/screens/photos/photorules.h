#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

// Reading the album and photo records the photo screens show.
namespace photos {

// The value's text form when the key is present and not null; the fallback otherwise.
QString textOr(const Json &record, const char *key, const QString &fallback = QString());

// The name a photo is saved or sent under: its name, or "photo.jpg" when it has none or one
// that names no file ("", "." or "..").
QString photoFileName(const Json &photo);
// The file name a photo is written under: photoFileName() with every UTF-16 unit
// outside [A-Za-z0-9._-] replaced by "_".
QString tempFileName(const Json &photo);

// Whether the photo was added by the user: its uploaded_by_user_id is the same number as the
// user's id; for a user without an id, a photo without one.
bool addedBy(const Json &photo, std::optional<qint64> userId);

} // namespace photos
