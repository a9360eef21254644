/*
 * Calls native device and cloud functions over two method channels. The methods pack their
 * arguments into a map where they have any, await call(), and check the type of the reply before
 * using it. A call that is not served or ends in a platform error comes back from call() as an
 * empty optional, which each method turns into its own negative result: false, nothing, or a map
 * of false flags. Callers therefore cannot tell an absent native side from a failed operation.
 */
#include "app/deviceservices.h"

#include "engine/channelerrors.h"
#include "engine/methodchannel.h"

namespace {

// Both sides find each other by these strings, so a change here needs the same change in the
// native handler.
const QString kDeviceChannel = QStringLiteral("travel/device");
const QString kCloudChannel = QStringLiteral("travel/cloudkit");

engine::Value text(const QString &value)
{
    return engine::Value(value.toStdString());
}

engine::Value bytes(const QByteArray &data)
{
    return engine::Value(engine::ByteArray(data.begin(), data.end()));
}

// The reply, or nothing when nobody serves the call or the native side answered an error.
QCoro::Task<std::optional<engine::Value>> call(engine::BinaryMessenger &messenger, QString channel,
                                               QString method, engine::Value arguments = engine::Value())
{
    // The strings and arguments are taken by value because the coroutine can suspend, and
    // references to a caller's temporaries would then dangle. The messenger is only referenced, so
    // it has to stay alive during the call.
    const engine::MethodChannel methods(std::move(channel), messenger);
    try {
        co_return co_await methods.invoke(std::move(method), std::move(arguments));
    } catch (const engine::MissingPluginError &) {
        // Only these two error types become an empty result; other exceptions pass on to whoever
        // awaits the task.
        co_return std::nullopt;
    } catch (const engine::PlatformError &) {
        co_return std::nullopt;
    }
}

bool isTrue(const engine::Value &reply)
{
    // The reply has to hold a real boolean: a null, a number or the text "true" counts as false.
    const bool *flag = reply.getIf<bool>();
    return flag && *flag;
}

} // namespace

QCoro::Task<engine::ValueMap> DeviceServices::saveContactToTripGroup(engine::BinaryMessenger &messenger,
                                                                     QString vcard, QString groupName)
{
    // NOTE: arguments are built before the co_await: GCC 12 miscompiles braced lists inside it.
    engine::ValueMap arguments;
    arguments.emplace_back(engine::Value("vcard"), text(vcard));
    arguments.emplace_back(engine::Value("groupName"), text(groupName));
    const auto reply = co_await call(messenger, kDeviceChannel, QStringLiteral("saveContactToGroup"),
                                     engine::Value(std::move(arguments)));
    // The map is handed on unchanged and its keys are not checked, so a caller should still expect
    // missing entries.
    if (reply && reply->isMap())
        co_return *reply->asMap();
    // Used for a failed call and for a reply that is not a map. It has the entries "saved" and
    // "groupApplied", so callers can read the result in one way.
    engine::ValueMap fallback;
    fallback.emplace_back(engine::Value("saved"), engine::Value(false));
    fallback.emplace_back(engine::Value("groupApplied"), engine::Value(false));
    co_return fallback;
}

QCoro::Task<bool> DeviceServices::savePhotoToTripAlbum(engine::BinaryMessenger &messenger, QByteArray photo,
                                                       QString albumName, QString fileName)
{
    engine::ValueMap arguments;
    arguments.emplace_back(engine::Value("bytes"), bytes(photo));
    arguments.emplace_back(engine::Value("albumName"), text(albumName));
    arguments.emplace_back(engine::Value("fileName"), text(fileName));
    const auto reply = co_await call(messenger, kDeviceChannel, QStringLiteral("savePhotoToAlbum"),
                                     engine::Value(std::move(arguments)));
    // The left side guards the dereference: an empty optional gives false before isTrue() is
    // reached.
    co_return reply && isTrue(*reply);
}

QCoro::Task<bool> DeviceServices::cloudKitAvailable(engine::BinaryMessenger &messenger)
{
    const auto reply = co_await call(messenger, kCloudChannel, QStringLiteral("isAvailable"));
    co_return reply && isTrue(*reply);
}

QCoro::Task<std::optional<QString>> DeviceServices::cloudKitSaveMedia(engine::BinaryMessenger &messenger,
                                                                      QByteArray media, QString name,
                                                                      QMap<QString, QString> metadata)
{
    // The metadata becomes a map nested inside the arguments. QMap iterates in key order, so the
    // entries are sent sorted by key.
    engine::ValueMap meta;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        meta.emplace_back(text(it.key()), text(it.value()));
    engine::ValueMap arguments;
    arguments.emplace_back(engine::Value("bytes"), bytes(media));
    arguments.emplace_back(engine::Value("name"), text(name));
    arguments.emplace_back(engine::Value("mediaKind"), engine::Value("photo"));
    arguments.emplace_back(engine::Value("metadata"), engine::Value(std::move(meta)));
    const auto reply = co_await call(messenger, kCloudChannel, QStringLiteral("saveMedia"),
                                     engine::Value(std::move(arguments)));
    if (!reply)
        co_return std::nullopt;
    const engine::Value *record = reply->find(engine::Value("recordName"));
    // Without a record name there is nothing to fetch the media by later, so this counts as a
    // failed save.
    if (!record || record->isNull())
        co_return std::nullopt;
    if (const auto name = record->asString())
        co_return QString::fromUtf8(*name);
    // A name sent as an integer is written in decimal, 42 as "42", so callers deal with text only.
    if (const auto number = record->asInteger())
        co_return QString::number(*number);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> DeviceServices::cloudKitFetchMedia(engine::BinaryMessenger &messenger,
                                                                          QString recordName)
{
    engine::ValueMap arguments;
    arguments.emplace_back(engine::Value("recordName"), text(recordName));
    const auto reply = co_await call(messenger, kCloudChannel, QStringLiteral("fetchMedia"),
                                     engine::Value(std::move(arguments)));
    if (!reply)
        co_return std::nullopt;
    // The size is passed explicitly because media can contain zero bytes, which would end the data
    // early if it were read as a C string. The constructor copies the bytes, so the result
    // outlives the reply.
    if (const engine::ByteArray *data = reply->asBytes())
        co_return QByteArray(reinterpret_cast<const char *>(data->data()), qsizetype(data->size()));
    // The same data may also come as a list of integers, one per byte: 255, 216 becomes the bytes
    // FF D8. An empty list gives an empty array, which is not the same as nothing.
    if (const engine::ValueList *items = reply->asList()) {
        QByteArray data;
        data.reserve(qsizetype(items->size()));
        for (const engine::Value &item : *items) {
            const auto byte = item.asInteger();
            // Anything but a byte value would be corrupted by the conversion: nothing is kept.
            if (!byte || *byte < 0 || *byte > 255)
                co_return std::nullopt;
            data.append(char(*byte));
        }
        co_return data;
    }
    // A reply that is neither bytes nor a list is treated like a failed call.
    co_return std::nullopt;
}
