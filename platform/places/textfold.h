#pragma once

#include <QByteArray>
#include <QStringView>

namespace places {

// The search key of a text: accents dropped, lower case, apostrophes removed and every run of
// other characters that are neither letters nor digits made one space, trimmed; UTF-8.
// "São Paulo" and "sao  paulo" give the same key.
// NOTE: tools/gazetteer/build-index.mjs folds the index's names the same way; change both.
QByteArray foldForSearch(QStringView text);

} // namespace places
