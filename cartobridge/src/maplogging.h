#pragma once

#include <QLoggingCategory>

// The UI side of the map bridge.
Q_DECLARE_LOGGING_CATEGORY(lcMapView)
