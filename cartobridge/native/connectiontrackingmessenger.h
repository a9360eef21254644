#pragma once

#include "engine/binarymessenger.h"

#include <vector>

namespace cartobridge::native {

// The engine's messenger with a memory of every handler registered through it, so that one
// map view can remove all of its channels at once.
class ConnectionTrackingMessenger final
{
public:
    explicit ConnectionTrackingMessenger(engine::BinaryMessenger &base) : m_base(base) { }

    void send(const QString &channel, engine::Message message,
              engine::BinaryMessenger::ReplyCallback onReply = {});
    // Registers on the base messenger (a null handler removes the channel's handler) and
    // records the connection id either way.
    engine::BinaryMessenger::ConnectionId setMessageHandler(const QString &channel,
                                                            engine::BinaryMessenger::Handler handler);
    // Forwarded; the id stays recorded.
    void cleanUpConnection(engine::BinaryMessenger::ConnectionId id);

    // Cleans up every recorded connection, oldest first, and forgets them.
    void cleanUpAllConnections();

    const std::vector<engine::BinaryMessenger::ConnectionId> &connections() const
    {
        return m_connections;
    }
    engine::BinaryMessenger &base() const { return m_base; }

private:
    engine::BinaryMessenger &m_base;
    std::vector<engine::BinaryMessenger::ConnectionId> m_connections;
};

} // namespace cartobridge::native
