#pragma once

#include "engine/platformviewfactory.h"
#include "engine/value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace engine {

class MessageCodec;

// Thrown when a platform view cannot be made: unknown type, bad creation arguments, or a
// factory that made nothing.
class PlatformViewError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Platform views of the process: factories by view type (native side) and the live views by
// id (UI side). Ids count 0, 1, 2, ... for the life of the process.
class PlatformViewRegistry final : public QObject
{
    Q_OBJECT

public:
    explicit PlatformViewRegistry(QObject *parent = nullptr);
    ~PlatformViewRegistry() override;

    // Returns false, keeping the first factory, when the type is already taken.
    bool registerViewFactory(const QString &viewType, std::shared_ptr<PlatformViewFactory> factory);
    bool hasViewType(const QString &viewType) const;

    // Makes a view of the type from the creation arguments (encoded with codec on this side and
    // decoded with the factory's own codec on the other), embeds it in container so it fills
    // it, and returns its id. Throws PlatformViewError.
    int64_t createView(const QString &viewType, const Value &creationArgs, const MessageCodec &codec,
                       QWidget *container);

    // Removes and deletes the view's widget; an unknown id is ignored.
    void disposeView(int64_t viewId);

    QWidget *view(int64_t viewId) const;

Q_SIGNALS:
    void viewCreated(qint64 viewId);
    void viewDisposed(qint64 viewId);

private:
    QHash<QString, std::shared_ptr<PlatformViewFactory>> m_factories;
    QHash<int64_t, QPointer<QWidget>> m_views;
    int64_t m_nextId = 0;
};

} // namespace engine
