/*
 * Formats an id together with the kind of object it names, for example MapItemId<MKCircle>(a).
 */
#include "cartobridge/src/mapitemid.h"

namespace cartobridge {

QString MapItemId::toString() const
{
    // Indexed by the numeric value of MapItemKind, so the names must stay in the order of its
    // enumerators.
    static const char *const kinds[] = {"MKPointAnnotation", "MKPolyline", "MKPolygon", "MKCircle"};
    return QStringLiteral("MapItemId<%1>(%2)")
        .arg(QLatin1StringView(kinds[static_cast<int>(m_kind)]), m_value);
}

} // namespace cartobridge
