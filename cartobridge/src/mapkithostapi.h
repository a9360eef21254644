#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "engine/value.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <vector>

namespace engine {
class BinaryMessenger;
}

namespace cartobridge {

// Sends the UI side's host calls of one map view, each on its own channel, and reads the one
// reply. Every sender completes when the reply has been read; it fails with
// engine::PlatformError when the native side answers with a failure or nobody answers, and
// with engine::DecodingError when the reply cannot be read.
// NOTE: the messenger must outlive every call in flight.
class MapKitHostApi
{
public:
    // suffixText is the platform view id in decimal; an empty text gives names without suffix.
    MapKitHostApi(engine::BinaryMessenger &messenger, const QString &suffixText);

    QCoro::Task<void> initialize(PlatformMapViewCreationParams params);
    QCoro::Task<void> updateAnnotations(std::vector<PlatformAnnotation> toAdd,
                                        std::vector<PlatformAnnotation> toChange,
                                        QStringList idsToRemove);
    QCoro::Task<void> updatePolylines(std::vector<PlatformPolyline> toAdd,
                                      std::vector<PlatformPolyline> toChange,
                                      QStringList idsToRemove);
    QCoro::Task<void> updatePolygons(std::vector<PlatformPolygon> toAdd,
                                     std::vector<PlatformPolygon> toChange,
                                     QStringList idsToRemove);
    QCoro::Task<void> updateCircles(std::vector<PlatformCircle> toAdd,
                                    std::vector<PlatformCircle> toChange,
                                    QStringList idsToRemove);
    QCoro::Task<void> updateMapConfiguration(PlatformMapConfiguration configuration);
    // Always animated.
    QCoro::Task<void> setCenter(PlatformCoordinate center);
    // Always animated.
    QCoro::Task<void> setRegion(PlatformCoordinateRegion region);
    QCoro::Task<void> dispose();

    // The full channel name of a host method for this view.
    QString channelName(const char *method) const;

private:
    QCoro::Task<engine::Value> call(QString channelName, engine::Value message);
    // Reads a host reply: the value of [value], null for [], a failure for [code, message,
    // details], "channel-error" when nobody answered.
    static engine::Value extractReplyValueOrThrow(const engine::Value &reply,
                                                  const QString &channelName);

    engine::BinaryMessenger *m_messenger;
    QString m_suffixText;
};

} // namespace cartobridge
