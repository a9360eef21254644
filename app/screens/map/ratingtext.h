#pragma once

#include <QString>

// A rating with the given number of decimals, a value exactly halfway between two results going
// up ("4.25" → "4.3", "4.5" → "5"). The value is rounded as it reads in decimal (its shortest
// round-trip form), so 4.35 gives "4.4" although its binary value lies just below 4.35; printf
// and std::to_chars round halves to even instead. Halves of negative values go away from zero.
QString roundedHalfUp(double value, int decimals);
