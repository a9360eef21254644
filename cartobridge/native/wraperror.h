#pragma once

#include "engine/value.h"

#include <exception>

namespace cartobridge::native {

// The failure answer of a host call: [code, message, details]. A MapKitHostError and the
// engine's PlatformError give their own three fields; anything else its description, its type
// name without namespace and "Stacktrace: " with the current call stack.
engine::Value wrapError(const std::exception_ptr &error);

} // namespace cartobridge::native
