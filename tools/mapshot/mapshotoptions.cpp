/*
 * Turns the argument list into a filled MapshotOptions in one pass from left to right, stopping at
 * the first fault with a message in the caller's error string. Each value is range-checked before
 * it is stored, and the required options are checked once the list is used up. An option given
 * twice keeps its last value.
 */
#include "mapshotoptions.h"

#include <cmath>

namespace {

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

constexpr int maxSide = 8192;
// In metres; the error message prints it with three significant digits, as 1e+08.
constexpr double maxDistance = 1e8;

} // namespace

QString MapshotOptions::usage()
{
    return QStringLiteral(
        "Usage: roamwell-mapshot --center LAT,LNG --distance METRES --size WxH\n"
        "                        [--kind standard|hybrid|imagery] [--dark] --out FILE.png\n");
}

std::optional<MapshotOptions> MapshotOptions::parse(const QStringList &arguments, QString &error)
{
    MapshotOptions options;
    bool haveCenter = false, haveDistance = false, haveSize = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        if (name == QLatin1String("--dark")) {
            options.style.dark = true;
            continue;
        }
        const bool takesValue = name == QLatin1String("--center") || name == QLatin1String("--distance")
                                || name == QLatin1String("--size") || name == QLatin1String("--kind")
                                || name == QLatin1String("--out");
        if (!takesValue) {
            error = QStringLiteral("Unknown argument \"%1\".").arg(name);
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value.").arg(name);
            return std::nullopt;
        }
        // Steps onto the value, so the loop's own increment lands on the next name: for "--size
        // 800x600 --dark", i goes from 0 to 1 here and then to 2. The value may start with a dash,
        // which lets southern latitudes such as "-33.9,151.2" through.
        const QString value = arguments.at(++i);
        if (name == QLatin1String("--center")) {
            const QStringList parts = value.split(QLatin1Char(','));
            // Anything but exactly two parts leaves both empty, so "48.2" and "48,2,16,4" fail
            // alike. The test below checks for empty before it dereferences.
            const auto lat = parts.size() == 2 ? number(parts[0]) : std::nullopt;
            const auto lng = parts.size() == 2 ? number(parts[1]) : std::nullopt;
            if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180) {
                error = QStringLiteral("--center wants LAT,LNG with a latitude within ±90 and a "
                                       "longitude within ±180, not \"%1\".").arg(value);
                return std::nullopt;
            }
            options.latitude = *lat;
            options.longitude = *lng;
            haveCenter = true;
        } else if (name == QLatin1String("--distance")) {
            const auto metres = number(value);
            if (!metres || *metres <= 0 || *metres > maxDistance) {
                error = QStringLiteral("--distance wants metres above 0 and at most %1, not \"%2\".")
                            .arg(maxDistance, 0, 'g', 3).arg(value);
                return std::nullopt;
            }
            options.distance = *metres;
            haveDistance = true;
        } else if (name == QLatin1String("--size")) {
            const QStringList parts = value.split(QLatin1Char('x'));
            bool okW = false, okH = false;
            // "640x480" gives 640 and 480. A capital X does not split, so both flags stay false
            // and the size is refused.
            const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
            const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
            if (!okW || !okH || w < 1 || h < 1 || w > maxSide || h > maxSide) {
                error = QStringLiteral("--size wants WxH, each from 1 to %1, not \"%2\".").arg(maxSide).arg(value);
                return std::nullopt;
            }
            options.size = QSize(w, h);
            haveSize = true;
        } else if (name == QLatin1String("--kind")) {
            if (value == QLatin1String("standard")) {
                options.style.kind = mapkit::BaseMapKind::Standard;
            } else if (value == QLatin1String("hybrid")) {
                options.style.kind = mapkit::BaseMapKind::Hybrid;
            } else if (value == QLatin1String("imagery")) {
                options.style.kind = mapkit::BaseMapKind::Imagery;
            } else {
                error = QStringLiteral("--kind wants standard, hybrid or imagery, not \"%1\".").arg(value);
                return std::nullopt;
            }
        } else {
            // Only --out is left here. A new option that takes a value needs its own branch above,
            // or its value would be stored as the file name.
            if (value.isEmpty()) {
                error = QStringLiteral("--out wants a file name.");
                return std::nullopt;
            }
            options.out = value;
        }
    }
    // The flags are needed because 0,0 is a valid centre and cannot mean "not given". The file
    // name needs none, as an empty one is refused above.
    if (!haveCenter || !haveDistance || !haveSize || options.out.isEmpty()) {
        error = QStringLiteral("--center, --distance, --size and --out are required.");
        return std::nullopt;
    }
    return options;
}
