#pragma once

#include "platform/services/droptarget.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace platform {

// A drop target for tests: hands out plain zones that tests drive with reportEntered(),
// reportLeft() and reportDropped().
class FakeDropTarget final : public QObject, public DropTarget
{
    Q_OBJECT
    Q_INTERFACES(platform::DropTarget)

public:
    explicit FakeDropTarget(QObject *parent = nullptr) : QObject(parent) { }

    DropZone *attach(QWidget *region) override
    {
        auto *zone = new DropZone(region);
        m_zones.append(zone);
        return zone;
    }

    // The zone attached last, if it is still there.
    DropZone *lastZone() const { return m_zones.isEmpty() ? nullptr : m_zones.constLast().data(); }

private:
    QList<QPointer<DropZone>> m_zones;
};

} // namespace platform
