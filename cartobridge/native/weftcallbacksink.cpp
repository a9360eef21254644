/*
 * Defines the sink interface's virtual destructor out of line.
 */
#include "cartobridge/native/weftcallbacksink.h"

namespace cartobridge {

WeftCallbackSink::~WeftCallbackSink() = default;

} // namespace cartobridge
