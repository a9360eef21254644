/*
 * Passes calls through to the base messenger and notes the id of each handler registration, so one
 * call can later undo them all.
 */
#include "cartobridge/native/connectiontrackingmessenger.h"

namespace cartobridge::native {

void ConnectionTrackingMessenger::send(const QString &channel, engine::Message message,
                                       engine::BinaryMessenger::ReplyCallback onReply)
{
    m_base.send(channel, std::move(message), std::move(onReply));
}

engine::BinaryMessenger::ConnectionId
ConnectionTrackingMessenger::setMessageHandler(const QString &channel,
                                               engine::BinaryMessenger::Handler handler)
{
    const auto id = m_base.setMessageHandler(channel, std::move(handler));
    m_connections.push_back(id);
    return id;
}

void ConnectionTrackingMessenger::cleanUpConnection(engine::BinaryMessenger::ConnectionId id)
{
    // The id is not taken off the list, so cleanUpAllConnections hands it to the base again.
    m_base.cleanUpConnection(id);
}

void ConnectionTrackingMessenger::cleanUpAllConnections()
{
    // Taken first: cleaning up may drop the last owner of the caller's own handler state.
    const auto connections = std::exchange(m_connections, {});
    // Handlers registered while this loop runs go into the emptied member list and are not cleaned
    // up by it.
    for (const auto id : connections)
        m_base.cleanUpConnection(id);
}

} // namespace cartobridge::native
