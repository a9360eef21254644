#pragma once

#include "app/mediatoattach.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <memory>

namespace engine {
class BinaryMessenger;
}

// Prepares photos for upload: into the user's cloud store when it is there, else as server data.
// One per screen that attaches photos.
class SeamMediaPrep final
{
public:
    explicit SeamMediaPrep(engine::BinaryMessenger &messenger) : m_messenger(&messenger) { }

    // Never fails because of the cloud store: it falls back to server data.
    QCoro::Task<MediaToAttach> prepare(QByteArray bytes, QString name, QMap<QString, QString> metadata);

    // Whether the last prepare() stored its photo in the cloud store.
    bool usedCloud() const { return *m_usedCloud; }

private:
    engine::BinaryMessenger *m_messenger;
    // Shared with running prepare() calls, which may end after this object has gone.
    std::shared_ptr<bool> m_usedCloud = std::make_shared<bool>(false);
};
