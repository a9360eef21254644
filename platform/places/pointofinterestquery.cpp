/*
 * Decides whether a search text is, as a whole, a known kind of place. The text is folded first,
 * so case, accents and spacing don't matter, and is then compared with the word list as it stands
 * and with plural endings removed. An extra word makes the match fail: "coffee shops" passes,
 * "coffee berlin" does not.
 */
#include "platform/places/pointofinterestquery.h"

#include "platform/places/textfold.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace places {

namespace {

// Folded, singular. The map screen's category chips ask for restaurants, coffee, bars,
// hotels, attractions, shops, gas station and parking; the activity editor for things to do.
constexpr std::array<std::string_view, 72> kWords = {
    "airport", "amusement park", "aquarium", "art gallery", "atm", "attraction", "bakery", "bank", "bar",
    "beach", "bistro", "bookstore", "brewery", "cafe", "campground", "car rental", "casino", "charging station",
    "cinema", "clinic", "club", "coffee", "coffee shop", "dentist", "diner", "doctor", "ev charger", "fast food",
    "food", "gallery", "garden", "gas", "gas station", "grocery", "gym", "hospital", "hostel", "hotel", "ice cream",
    "laundry", "library", "lodging", "mall", "market", "motel", "museum", "nightclub", "park", "parking",
    "petrol station", "pharmacy", "pizza", "police", "post office", "pub", "restaurant", "shop", "shopping",
    "sight", "spa", "stadium", "store", "supermarket", "sushi", "taxi", "theater", "theatre", "things to do",
    "tour", "trailhead", "winery", "zoo",
};

bool isWord(std::string_view word)
{
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

// "restaurants" → "restaurant", "pharmacies" → "pharmacy", "beaches" → "beach".
bool isWordOrPlural(std::string_view word)
{
    // The exact form comes first, so "gas" matches before its final s could be taken for a plural.
    if (isWord(word))
        return true;
    // "breweries" loses three letters and gains a y: "brewery".
    if (word.size() > 3 && word.ends_with("ies")) {
        std::string singular(word.substr(0, word.size() - 3));
        singular += 'y';
        if (isWord(singular))
            return true;
    }
    // No early false here: "cafes" gives "caf", which is no word, and must still reach the plain s
    // rule to become "cafe".
    if (word.size() > 2 && word.ends_with("es") && isWord(word.substr(0, word.size() - 2)))
        return true;
    return word.size() > 1 && word.ends_with('s') && isWord(word.substr(0, word.size() - 1));
}

} // namespace

bool isPointOfInterestQuery(const QString &query)
{
    const QByteArray folded = foldForSearch(query);
    // The view borrows the bytes of folded, which must outlive the call. A text of punctuation
    // alone folds to nothing and is no match.
    return !folded.isEmpty() && isWordOrPlural(std::string_view(folded.constData(), std::size_t(folded.size())));
}

} // namespace places
