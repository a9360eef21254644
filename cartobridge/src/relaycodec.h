#pragma once

#include "cartobridge/messages/bridgecodec.h"

namespace cartobridge {

// The UI side's bridge codec: every integer in the 64-bit form, strict enumeration indices.
class RelayCodec final : public BridgeCodec
{
public:
    RelayCodec() : BridgeCodec(BridgeSide::ui) { }

    // The one instance every host and callback channel of the UI side uses.
    static const RelayCodec &instance();
};

} // namespace cartobridge
