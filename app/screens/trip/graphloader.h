#pragma once

#include "platform/ui/loadswitch.h"

// The loading / error-with-"Retry" / content switch of the hub and of the trip screens that load
// something of their own. The kit's switch already has that exact precedence and look.
using GraphLoader = ui::LoadSwitch;
