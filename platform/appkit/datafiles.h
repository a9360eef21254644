#pragma once

#include <QString>

namespace appkit {

// The full path of a file of the program's committed data (data/ in the source tree,
// share/roamwell/ once installed), or an empty text when it is not found. The environment
// variable ROAMWELL_DATA_DIR, when set, is looked in first.
QString dataFilePath(const QString &name);

} // namespace appkit
