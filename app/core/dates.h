#pragma once

#include "app/core/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Dates travel as ISO 8601 texts. A value with a zone designator is a UTC date-time that keeps
// its UTC fields; one without is a local date-time; a plain date is local midnight.
std::optional<QDateTime> parseDate(const Json &value);
std::optional<QDateTime> parseDateText(const QString &text);

// "Jun 5, 2025" from the value's own fields; "—" for nothing.
QString fmtDate(const std::optional<QDateTime> &value);
QString fmtDate(const QDate &date);
// fmtDate, plus " · 9:05 PM" unless the time is exactly midnight; "—" for nothing.
QString fmtDateTime(const std::optional<QDateTime> &value);
// "2025-06-05" (year padded to four digits).
QString ymd(const QDateTime &value);
QString ymd(const QDate &date);
// "2025-06-05T21:05": no seconds, no zone.
QString isoLocal(const QDateTime &value);
