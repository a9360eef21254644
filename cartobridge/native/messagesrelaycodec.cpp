/*
 * A function-local static, so concurrent first calls still construct it once.
 */
#include "cartobridge/native/messagesrelaycodec.h"

namespace cartobridge {

const MessagesRelayCodec &MessagesRelayCodec::shared()
{
    static const MessagesRelayCodec codec;
    return codec;
}

} // namespace cartobridge
