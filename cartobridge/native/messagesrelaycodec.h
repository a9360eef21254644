#pragma once

#include "cartobridge/messages/bridgecodec.h"

namespace cartobridge {

// The native side's bridge codec: the standard writer chooses each integer's form, and an
// enumeration index that is null or outside its enumeration reads as null.
// NOTE: the engine's codec reads and writes through overridable hooks, so the separate reader,
// writer and reader-writer classes of other embeddings collapse into this one class.
class MessagesRelayCodec final : public BridgeCodec
{
public:
    MessagesRelayCodec() : BridgeCodec(BridgeSide::native) { }

    // The one instance every host channel and callback sender uses, made at first use.
    static const MessagesRelayCodec &shared();
};

} // namespace cartobridge
