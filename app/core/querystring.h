#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Query parameters in the order the caller put them in.
using QueryParams = QList<std::pair<QString, QString>>;

// Encodes parameters as name=value pairs joined by "&": UTF-8, "A-Za-z0-9-._~" kept, a space
// written as "+", every other byte percent-encoded (upper-case hex).
QByteArray encodeQuery(const QueryParams &params);

// Percent-encodes one text as a single path segment (only "A-Za-z0-9-._~" kept).
QByteArray encodePathSegment(const QString &segment);
