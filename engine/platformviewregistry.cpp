/*
 * Keeps view factories by type and live widgets by id. createView() finds the factory, passes the
 * arguments through both codecs, has the widget made and puts it into the container's layout
 * before announcing it; disposeView() takes it out again by id. Widgets are held through QPointer,
 * so one deleted along with its container reads as null here.
 */
#include "engine/platformviewregistry.h"

#include "engine/bytes.h"
#include "engine/logging.h"
#include "engine/messagecodec.h"

#include <QVBoxLayout>

namespace engine {

PlatformViewFactory::~PlatformViewFactory() = default;

PlatformViewRegistry::PlatformViewRegistry(QObject *parent)
    : QObject(parent)
{
}

PlatformViewRegistry::~PlatformViewRegistry()
{
    // The views belong to the UI's containers; they are deleted with them.
}

bool PlatformViewRegistry::registerViewFactory(const QString &viewType, std::shared_ptr<PlatformViewFactory> factory)
{
    if (!factory || m_factories.contains(viewType)) {
        qCWarning(lcEngine) << "platform view type" << viewType << "not registered: already taken or no factory";
        return false;
    }
    m_factories.insert(viewType, std::move(factory));
    return true;
}

bool PlatformViewRegistry::hasViewType(const QString &viewType) const
{
    return m_factories.contains(viewType);
}

int64_t PlatformViewRegistry::createView(const QString &viewType, const Value &creationArgs,
                                         const MessageCodec &codec, QWidget *container)
{
    const std::shared_ptr<PlatformViewFactory> factory = m_factories.value(viewType);
    if (!factory)
        throw PlatformViewError("unknown platform view type " + viewType.toStdString());
    if (!container)
        throw PlatformViewError("no container for a platform view of type " + viewType.toStdString());

    Value arguments;
    if (const MessageCodec *argsCodec = factory->createArgsCodec()) {
        // EncodingError and DecodingError both derive from std::runtime_error, so a failure on
        // either side becomes a PlatformViewError.
        try {
            const Message encoded = codec.encodeMessage(creationArgs);
            arguments = argsCodec->decodeMessage(encoded ? std::span<const uint8_t>(*encoded)
                                                         : std::span<const uint8_t>());
        } catch (const std::runtime_error &e) {
            throw PlatformViewError("bad creation arguments for " + viewType.toStdString() + ": " + e.what());
        }
    }

    // Taken before create(), so a factory that makes nothing still uses up an id: if 3 fails, the
    // next view gets 4.
    const int64_t id = m_nextId++;
    QWidget *widget = factory->create(id, arguments);
    if (!widget)
        throw PlatformViewError("the factory of " + viewType.toStdString() + " made no view");

    auto *layout = container->layout();
    // A layout already there keeps its margins and spacing; only a new one is set to zero.
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(widget);
    widget->show();
    // Recorded before viewCreated is emitted, so a directly connected slot can already find the
    // widget through view().
    m_views.insert(id, widget);
    qCDebug(lcEngine) << "platform view" << id << "of type" << viewType << "created";
    Q_EMIT viewCreated(id);
    return id;
}

void PlatformViewRegistry::disposeView(int64_t viewId)
{
    // Out of the table before the deletion, so view() returns null for this id while the widget is
    // being destroyed.
    const QPointer<QWidget> widget = m_views.take(viewId);
    if (widget)
        delete widget.data();
    // Emitted even when the id was unknown or the widget already gone.
    Q_EMIT viewDisposed(viewId);
}

QWidget *PlatformViewRegistry::view(int64_t viewId) const
{
    return m_views.value(viewId);
}

} // namespace engine
