#pragma once

#include "app/core/json.h"

#include <QString>

// One saved or pending e-mail or guest-portal link of an entry.
struct EmailLinkEntry
{
    // The server's id as the JSON value it came as; null for a pending link.
    Json id;
    QString label;
    QString url;
    // The server reports an import time.
    bool imported = false;
    // Typed before the entry was saved.
    bool pending = false;
    // Tells pending rows apart, even two with the same label and URL (0 for saved links).
    quint64 pendingKey = 0;

    static EmailLinkEntry fromJson(const Json &record);
};
