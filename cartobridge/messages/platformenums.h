/*
 * Defines the bridge's enumerations together with compile-time tables that tie each one to its
 * tag, its type name and the names of its values. The length of the name table doubles as the
 * range check: enumFromIndex accepts an index only below enumCount, which is the number of names.
 * Enumerators, names and tags therefore have to change together. Codec and record code reach the
 * tables through EnumTraits, and the BridgeEnum concept admits just the types that have a
 * specialization.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The twelve enumerations of the map-view bridge. Each value travels as its index after the
// enumeration's one-byte tag, so the order of the enumerators is part of the wire format.
namespace cartobridge {

// No enumerator has an explicit value, so indexes start at 0: standard is 0, hybrid 1 and imagery
// 2. Inserting one in the middle would shift the later ones and change what the other side reads.
enum class PlatformMapKind : std::int64_t { standard, hybrid, imagery };
enum class PlatformMapEmphasisStyle : std::int64_t { standard, muted };
enum class PlatformMapElevationStyle : std::int64_t { flat, realistic };
enum class PlatformUserTrackingMode : std::int64_t { none, follow, followWithHeading };
enum class PlatformLineCap : std::int64_t { butt, round, square };
enum class PlatformLineJoin : std::int64_t { miter, round, bevel };
enum class PlatformPOIMode : std::int64_t { none, all, including, excluding };
enum class PlatformOverlayLevel : std::int64_t { aboveRoads, aboveLabels };

// The first forty categories run alphabetically, the later thirty-three form a second run.
enum class PlatformPointOfInterestCategory : std::int64_t {
    // The first run takes indexes 0 (airport) to 39 (zoo), the second 40 (animalService) to 72
    // (volleyball). Sorting the two runs together would renumber categories, so a new one belongs
    // at the end.
    airport, amusementPark, aquarium, atm, bakery, bank, beach, brewery, cafe, campground,
    carRental, evCharger, fireStation, fitnessCenter, foodMarket, gasStation, hospital, hotel,
    laundry, library, marina, movieTheater, museum, nationalPark, nightlife, park, parking,
    pharmacy, police, postOffice, publicTransport, restaurant, restroom, school, stadium, store,
    theater, university, winery, zoo,
    animalService, automotiveRepair, baseball, basketball, beauty, bowling, castle,
    conventionCenter, distillery, fairground, fishing, fortress, golf, goKart, hiking, kayaking,
    landmark, mailbox, miniGolf, musicVenue, nationalMonument, planetarium, rockClimbing, rvPark,
    skatePark, skating, skiing, soccer, spa, surfing, swimming, tennis, volleyball,
};

// These are plain indexes 0, 1 and 2, not bit masks, so they cannot be combined with a bitwise or;
// a choice of several travels as a list of values.
enum class PlatformMapFeatureOptions : std::int64_t { pointsOfInterest, territories, physicalFeatures };
enum class PlatformAnnotationIconType : std::int64_t { marker, image };
enum class PlatformMapFeatureType : std::int64_t { pointOfInterest, territory, physicalFeature };

// Tag, type name and value names of one enumeration.
template<class E>
struct EnumTraits;

// The type argument is turned into text as written, so it has to be passed without a namespace for
// typeName to stay short. std::to_array takes the table's length from the arguments, which lets
// enumCount follow the names without a separate number.
#define CARTOBRIDGE_ENUM_TRAITS(Type, Tag, ...)                                               \
    template<>                                                                                \
    struct EnumTraits<Type> {                                                                 \
        static constexpr std::uint8_t tag = Tag;                                              \
        static constexpr std::string_view typeName = #Type;                                   \
        static constexpr auto valueNames = std::to_array<std::string_view>({__VA_ARGS__});    \
    };

// Names must stand in the order of the enumerators, because enumText looks them up by index. A
// name left out would also lower enumCount, and enumFromIndex would then refuse the last
// enumerator. The tags have to match the positions in the codec's Enums list, which is checked
// there at compile time.
CARTOBRIDGE_ENUM_TRAITS(PlatformMapKind, 129, "standard", "hybrid", "imagery")
CARTOBRIDGE_ENUM_TRAITS(PlatformMapEmphasisStyle, 130, "standard", "muted")
CARTOBRIDGE_ENUM_TRAITS(PlatformMapElevationStyle, 131, "flat", "realistic")
CARTOBRIDGE_ENUM_TRAITS(PlatformUserTrackingMode, 132, "none", "follow", "followWithHeading")
CARTOBRIDGE_ENUM_TRAITS(PlatformLineCap, 133, "butt", "round", "square")
CARTOBRIDGE_ENUM_TRAITS(PlatformLineJoin, 134, "miter", "round", "bevel")
CARTOBRIDGE_ENUM_TRAITS(PlatformPOIMode, 135, "none", "all", "including", "excluding")
CARTOBRIDGE_ENUM_TRAITS(PlatformOverlayLevel, 136, "aboveRoads", "aboveLabels")
CARTOBRIDGE_ENUM_TRAITS(PlatformPointOfInterestCategory, 137,
    "airport", "amusementPark", "aquarium", "atm", "bakery", "bank", "beach", "brewery", "cafe",
    "campground", "carRental", "evCharger", "fireStation", "fitnessCenter", "foodMarket",
    "gasStation", "hospital", "hotel", "laundry", "library", "marina", "movieTheater", "museum",
    "nationalPark", "nightlife", "park", "parking", "pharmacy", "police", "postOffice",
    "publicTransport", "restaurant", "restroom", "school", "stadium", "store", "theater",
    "university", "winery", "zoo",
    "animalService", "automotiveRepair", "baseball", "basketball", "beauty", "bowling", "castle",
    "conventionCenter", "distillery", "fairground", "fishing", "fortress", "golf", "goKart",
    "hiking", "kayaking", "landmark", "mailbox", "miniGolf", "musicVenue", "nationalMonument",
    "planetarium", "rockClimbing", "rvPark", "skatePark", "skating", "skiing", "soccer", "spa",
    "surfing", "swimming", "tennis", "volleyball")
CARTOBRIDGE_ENUM_TRAITS(PlatformMapFeatureOptions, 138, "pointsOfInterest", "territories", "physicalFeatures")
CARTOBRIDGE_ENUM_TRAITS(PlatformAnnotationIconType, 139, "marker", "image")
CARTOBRIDGE_ENUM_TRAITS(PlatformMapFeatureType, 140, "pointOfInterest", "territory", "physicalFeature")

#undef CARTOBRIDGE_ENUM_TRAITS

template<class E>
concept BridgeEnum = requires { EnumTraits<E>::tag; };

// Counts the names, not the enumerators; the two agree only while the table is complete.
template<BridgeEnum E>
constexpr std::size_t enumCount()
{
    return EnumTraits<E>::valueNames.size();
}

// The longest enumeration gets a check of its own: the table must have 73 names, and the last
// enumerator, index 72, must be the last one named. A swap of two names in the middle would pass.
static_assert(enumCount<PlatformPointOfInterestCategory>() == 73);
static_assert(static_cast<std::size_t>(PlatformPointOfInterestCategory::volleyball) + 1
              == enumCount<PlatformPointOfInterestCategory>());

// The value at a wire index; none for an index outside the enumeration (negative ones included).
template<BridgeEnum E>
constexpr std::optional<E> enumFromIndex(std::int64_t index)
{
    // The cast to unsigned folds both bounds into one comparison: -1 becomes 2^64 - 1 and fails
    // like any index that is too large. For PlatformMapKind, with three names, 2 gives imagery and
    // 3 gives no value.
    if (static_cast<std::uint64_t>(index) >= enumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}

template<BridgeEnum E>
constexpr std::int64_t enumIndex(E value)
{
    // The inverse of enumFromIndex for named enumerators; it does no range check of its own.
    return static_cast<std::int64_t>(value);
}

// "PlatformMapKind.hybrid": for diagnostics only.
template<BridgeEnum E>
std::string enumText(E value)
{
    std::string text(EnumTraits<E>::typeName);
    text += '.';
    // at() throws std::out_of_range for a value that has no name, such as one cast from an
    // unchecked integer.
    text += EnumTraits<E>::valueNames.at(static_cast<std::size_t>(value));
    return text;
}

} // namespace cartobridge
