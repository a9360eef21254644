/*
 * Guards numeric arguments by negating the condition that passes, so a value that compares false
 * with everything is rejected too.
 */
#include "cartobridge/src/internal/validate.h"

#include "cartobridge/src/argumenterror.h"

#include <cmath>

namespace cartobridge::validate {

void checkFinite(const QString &name, double value)
{
    if (!std::isfinite(value))
        throw ArgumentError(name, QStringLiteral("must be finite"), value);
}

void checkInRange(const QString &name, double value, int lower, int upper)
{
    // Comparisons with NaN are false, so this form throws for it, where value < lower || value >
    // upper would let it through.
    if (!(value >= lower && value <= upper)) {
        throw ArgumentError(name, QStringLiteral("must be in [%1, %2]").arg(lower).arg(upper),
                            value);
    }
}

void checkNonNegative(const QString &name, double value)
{
    if (!(std::isfinite(value) && value >= 0))
        throw ArgumentError(name, QStringLiteral("must be a finite value >= 0"), value);
}

} // namespace cartobridge::validate
