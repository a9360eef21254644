#pragma once

#include <QString>

#include <optional>

// A byte count as row text: "" for none, then B, KB and MB with one decimal above bytes.
QString formatBytes(std::optional<qint64> bytes);

// The MIME type of a file name by its extension (the text after its last ".", any case);
// none for a name without "." or an extension outside the known set.
std::optional<QString> mimeTypeForName(const QString &name);
