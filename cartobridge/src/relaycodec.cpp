/*
 * Creates the shared codec on first use; C++ makes that initialization thread-safe.
 */
#include "cartobridge/src/relaycodec.h"

namespace cartobridge {

const RelayCodec &RelayCodec::instance()
{
    static const RelayCodec codec;
    return codec;
}

} // namespace cartobridge
