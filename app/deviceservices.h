#pragma once

#include "engine/value.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace engine {
class BinaryMessenger;
}

// The device's contacts, photo albums and cloud store, asked over "travel/device" and
// "travel/cloudkit". Every operation has a fallback for a channel nobody serves and for a native
// error; callers are built around those fallbacks. Other failures pass on.
class DeviceServices final
{
public:
    DeviceServices() = delete;

    // The reply map ("saved", "groupApplied"), or both false.
    static QCoro::Task<engine::ValueMap> saveContactToTripGroup(engine::BinaryMessenger &messenger,
                                                                QString vcard, QString groupName);
    static QCoro::Task<bool> savePhotoToTripAlbum(engine::BinaryMessenger &messenger, QByteArray bytes,
                                                  QString albumName, QString fileName);
    static QCoro::Task<bool> cloudKitAvailable(engine::BinaryMessenger &messenger);
    // The name of the cloud record that now holds the photo; none when it was not stored.
    static QCoro::Task<std::optional<QString>> cloudKitSaveMedia(engine::BinaryMessenger &messenger,
                                                                 QByteArray bytes, QString name,
                                                                 QMap<QString, QString> metadata);
    static QCoro::Task<std::optional<QByteArray>> cloudKitFetchMedia(engine::BinaryMessenger &messenger,
                                                                     QString recordName);
};
