#include "app/seammediaprep.h"

#include "app/deviceservices.h"

QCoro::Task<MediaToAttach> SeamMediaPrep::prepare(QByteArray bytes, QString name,
                                                  QMap<QString, QString> metadata)
{
    std::optional<QString> recordName;
    if (co_await DeviceServices::cloudKitAvailable(*m_messenger))
        recordName = co_await DeviceServices::cloudKitSaveMedia(*m_messenger, bytes, name, std::move(metadata));

    MediaToAttach media;
    media.name = std::move(name);
    if (recordName) {
        m_usedCloud = true;
        media.storageBackend = QStringLiteral("cloudkit");
        media.externalRef = std::move(recordName);
    } else {
        m_usedCloud = false;
        media.storageBackend = QStringLiteral("server");
        media.dataBase64 = QString::fromLatin1(bytes.toBase64());
    }
    co_return media;
}
