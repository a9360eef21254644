/*
 * Picks an icon name by looking for known words in a place's lower-cased category and name,
 * falling back to a general pin.
 */
#include "app/screens/map/placeicon.h"

#include "app/mapsearch.h"

#include <initializer_list>

QString iconForPlace(const MapPlace &place)
{
    const QString text = (place.category.value_or(QString()) + QLatin1Char(' ') + place.name).toLower();
    const auto has = [&text](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            if (text.contains(QLatin1String(word)))
                return true;
        }
        return false;
    };
    // The order of the tests is the priority: "Workshop Coffee" contains both "coffee" and "shop"
    // and gets local_cafe, because this test runs first.
    if (has({"coffee", "cafe"}))
        return QStringLiteral("local_cafe");
    if (has({"bar"}))
        return QStringLiteral("local_bar");
    if (has({"hotel", "lodging"}))
        return QStringLiteral("hotel");
    if (has({"gas"}))
        return QStringLiteral("local_gas_station");
    if (has({"parking"}))
        return QStringLiteral("local_parking");
    if (has({"shop", "store"}))
        return QStringLiteral("shopping_bag");
    if (has({"restaurant", "food"}))
        return QStringLiteral("restaurant");
    return QStringLiteral("place");
}
