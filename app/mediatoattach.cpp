/*
 * Builds the upload record for a photo; an unset data_base64 or external_ref is left out as a key,
 * not written as null.
 */
#include "app/mediatoattach.h"

Json MediaToAttach::toJson() const
{
    Json record = Json::object();
    record["name"] = name.toStdString();
    record["media_kind"] = mediaKind.toStdString();
    record["storage_backend"] = storageBackend.toStdString();
    if (dataBase64)
        record["data_base64"] = dataBase64->toStdString();
    if (externalRef)
        record["external_ref"] = externalRef->toStdString();
    return record;
}
