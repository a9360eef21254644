/*
 * Stands in for the receiver of map callbacks in tests, turning each call into a short string
 * appended to one shared list. A test hands it to the code that sends callbacks, then compares the
 * list to check which arrived, for which id and in what order.
 */
#pragma once

#include "cartobridge/native/weftcallbacksink.h"

#include <QString>
#include <QStringList>

// Records each callback as one line of text, in the order sent.
class RecordingSink final : public cartobridge::WeftCallbackSink
{
public:
    // Nothing here clears the list, so it keeps growing over the object's lifetime.
    QStringList calls;

    void onMapTap(const cartobridge::PlatformCoordinate &) override { calls << QStringLiteral("mapTap"); }
    void onMapLongPress(const cartobridge::PlatformCoordinate &c) override
    {
        // Fixed at four decimals so the text is predictable: 45.5 is written as 45.5000.
        calls << QStringLiteral("longPress %1,%2").arg(c.latitude, 0, 'f', 4).arg(c.longitude, 0, 'f', 4);
    }
    void onPolylineTap(const std::string &id) override { calls << QStringLiteral("polyline ") + QString::fromStdString(id); }
    void onPolygonTap(const std::string &id) override { calls << QStringLiteral("polygon ") + QString::fromStdString(id); }
    void onCircleTap(const std::string &id) override { calls << QStringLiteral("circle ") + QString::fromStdString(id); }
    void onAnnotationSelect(const std::string &id) override { calls << QStringLiteral("select ") + QString::fromStdString(id); }
    void onAnnotationDeselect(const std::string &id) override { calls << QStringLiteral("deselect ") + QString::fromStdString(id); }
    // Only the id is recorded; the coordinate is dropped.
    void onAnnotationDragStart(const std::string &id, const cartobridge::PlatformCoordinate &) override
    {
        calls << QStringLiteral("dragStart ") + QString::fromStdString(id);
    }
    void onAnnotationDragEnd(const std::string &id, const cartobridge::PlatformCoordinate &) override
    {
        calls << QStringLiteral("dragEnd ") + QString::fromStdString(id);
    }
};
