/*
 * Turns one photo into the value a screen attaches: a reference to a cloud record if the cloud
 * store is available and the save yields one, otherwise the photo's bytes as base64 for the
 * server.
 */
#include "app/seammediaprep.h"

#include "app/deviceservices.h"

QCoro::Task<MediaToAttach> SeamMediaPrep::prepare(QByteArray bytes, QString name,
                                                  QMap<QString, QString> metadata)
{
    // NOTE: nothing of this object is touched after an await but the shared flag.
    engine::BinaryMessenger &messenger = *m_messenger;
    const std::shared_ptr<bool> usedCloud = m_usedCloud;
    std::optional<QString> recordName;
    // The name is copied here, not moved, because the result still needs it after the save.
    if (co_await DeviceServices::cloudKitAvailable(messenger))
        recordName = co_await DeviceServices::cloudKitSaveMedia(messenger, bytes, name, std::move(metadata));

    MediaToAttach media;
    media.name = std::move(name);
    if (recordName) {
        *usedCloud = true;
        media.storageBackend = QStringLiteral("cloudkit");
        media.externalRef = std::move(recordName);
    } else {
        *usedCloud = false;
        media.storageBackend = QStringLiteral("server");
        media.dataBase64 = QString::fromLatin1(bytes.toBase64());
    }
    co_return media;
}
