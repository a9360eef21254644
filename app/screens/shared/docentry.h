#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

// One attached document as an upload box row shows it: a saved one (with the server's id) or a
// file that waits for its entry to be saved.
struct DocEntry
{
    // The server's id as the JSON value it came as; null for a pending document.
    Json id;
    QString name;
    bool pending = false;
    std::optional<qint64> sizeBytes;
    // Tells pending rows apart, even two of the same name (0 for saved documents): the owner
    // removes exactly the row that was pressed.
    quint64 pendingKey = 0;

    static DocEntry fromJson(const Json &record);
};
