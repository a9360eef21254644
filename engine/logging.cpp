/*
 * Defines the two log categories; by default both drop debug messages.
 */
#include "engine/logging.h"

Q_LOGGING_CATEGORY(lcEngine, "roamwell.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcChannel, "roamwell.channel", QtInfoMsg)
