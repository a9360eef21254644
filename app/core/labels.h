#pragma once

#include "app/core/json.h"

#include <QString>

// Display label of a stay's lodging type ("Hotel", "Staying with family", ...).
QString lodgingTypeLabel(const Json &stay);
// Display label of a travel leg's mode ("Flight", "Train", ...).
QString travelKindLabel(const Json &leg);
// Whether a sharing section is on before the user sets it (all but "inventory").
bool defaultSharedFor(const QString &section);
