#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

// A photo prepared for upload: a reference to a record in the user's cloud store, or its bytes
// as base64 for the server.
struct MediaToAttach
{
    QString name;
    QString mediaKind = QStringLiteral("photo");
    // "cloudkit" or "server".
    QString storageBackend;
    // Standard base64 with padding; only for "server".
    std::optional<QString> dataBase64;
    // The cloud record's name; only for "cloudkit".
    std::optional<QString> externalRef;

    // The upload record: name, media_kind, storage_backend, then data_base64 or external_ref.
    Json toJson() const;
};
