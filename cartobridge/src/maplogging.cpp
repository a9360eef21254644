/*
 * Defines the Qt logging category that logging filter rules address as "roamwell.map".
 */
#include "cartobridge/src/maplogging.h"

Q_LOGGING_CATEGORY(lcMapView, "roamwell.map")
