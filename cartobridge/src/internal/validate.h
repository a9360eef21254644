#pragma once

#include <QString>

// The argument checks behind the bridge's value types. Each returns when the value passes and
// otherwise throws ArgumentError with the name, the message and the value.
namespace cartobridge::validate {

// "must be finite": neither NaN nor infinite.
void checkFinite(const QString &name, double value);
// "must be in [<lower>, <upper>]": lower <= value <= upper; NaN fails.
void checkInRange(const QString &name, double value, int lower, int upper);
// "must be a finite value >= 0".
void checkNonNegative(const QString &name, double value);

} // namespace cartobridge::validate
