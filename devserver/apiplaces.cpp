// Places: a small search in the form of the public Nominatim API ("format=jsonv2") over sample
// points of interest around the demo trip and ZIP 81620, so that the program's online place search
// (the things-to-do finder, the map's categories) can be tried without reaching the internet.
#include "devserver/apiserver.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace devserver {

namespace {

// Lower case without accents: "Pastéis" is found by "pasteis".
QString folded(const QString &text)
{
    // Form D splits an accented letter into its base letter and a combining mark, and the loop
    // drops the mark. simplified() then trims the ends and reduces inner runs of blanks to one, so
    // "  São  Paulo" becomes "sao paulo". Queries and place names both pass through here, which is
    // what makes them comparable.
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toLower());
    }
    return out.simplified();
}

// The kinds of places a word of a category search asks for, as "class" or "class/type".
const QHash<QString, QStringList> &categoryWords()
{
    // Shared by the general words below. "historic" has no type after it and so takes in the whole
    // class.
    static const QStringList sights = {QStringLiteral("tourism/attraction"), QStringLiteral("tourism/museum"),
                                       QStringLiteral("tourism/aquarium"), QStringLiteral("historic"),
                                       QStringLiteral("leisure/park")};
    // Keys are looked up with a folded query, so they must be written in lower case, without
    // accents and with single blanks. The singular is enough for words with a plain s plural, as
    // categoryOf() tries that form too.
    static const QHash<QString, QStringList> words = {
        {QStringLiteral("things to do"), sights},
        {QStringLiteral("attraction"), sights},
        {QStringLiteral("sight"), sights},
        {QStringLiteral("museum"), {QStringLiteral("tourism/museum")}},
        {QStringLiteral("restaurant"), {QStringLiteral("amenity/restaurant"), QStringLiteral("amenity/food_court")}},
        {QStringLiteral("food"), {QStringLiteral("amenity/restaurant"), QStringLiteral("amenity/food_court")}},
        {QStringLiteral("coffee"), {QStringLiteral("amenity/cafe")}},
        {QStringLiteral("cafe"), {QStringLiteral("amenity/cafe")}},
        {QStringLiteral("bar"), {QStringLiteral("amenity/bar"), QStringLiteral("amenity/pub")}},
        {QStringLiteral("pub"), {QStringLiteral("amenity/bar"), QStringLiteral("amenity/pub")}},
        {QStringLiteral("hotel"), {QStringLiteral("tourism/hotel")}},
        {QStringLiteral("lodging"), {QStringLiteral("tourism/hotel")}},
        {QStringLiteral("shop"), {QStringLiteral("shop")}},
        {QStringLiteral("shopping"), {QStringLiteral("shop")}},
        {QStringLiteral("store"), {QStringLiteral("shop")}},
        {QStringLiteral("gas station"), {QStringLiteral("amenity/fuel")}},
        {QStringLiteral("gas"), {QStringLiteral("amenity/fuel")}},
        {QStringLiteral("parking"), {QStringLiteral("amenity/parking")}},
        {QStringLiteral("park"), {QStringLiteral("leisure/park")}},
    };
    return words;
}

// The kinds a query names ("restaurants", "Coffee"), or nothing when it names a place.
std::optional<QStringList> categoryOf(const QString &query)
{
    const auto &words = categoryWords();
    // The query is tried as it stands and then without a final s. The order matters for "gas",
    // which is found before it could be cut to "ga"; "restaurants" is found at the second try. The
    // whole query has to match, so "coffee downtown" counts as a place name.
    for (const QString &word : {query, query.endsWith(QLatin1Char('s')) ? query.chopped(1) : QString()}) {
        const auto it = words.find(word);
        if (it != words.end())
            return *it;
    }
    return std::nullopt;
}

bool isOfKind(const Json &place, const QStringList &kinds)
{
    const QString category = text(place, "category");
    const QString type = text(place, "type");
    // A kind without a slash matches on the class alone, and one with a slash needs both parts:
    // "tourism/museum" does not match a tourism/hotel.
    return std::any_of(kinds.begin(), kinds.end(), [&](const QString &kind) {
        return kind == category || kind == category + QLatin1Char('/') + type;
    });
}

// "west,north,east,south" as Nominatim takes it (either corner order).
struct Box
{
    // The order of these fields is relied on by the brace initialisation in parseViewbox(). Values
    // are in degrees, and points on an edge count as inside.
    double west, north, east, south;
    bool contains(double lat, double lon) const { return lat >= south && lat <= north && lon >= west && lon <= east; }
    double centreLat() const { return (north + south) / 2; }
    double centreLon() const { return (west + east) / 2; }
};

std::optional<Box> parseViewbox(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    // Sorting each pair lets the client name any two opposite corners: "10,5,8,7" gives west 8,
    // north 7, east 10 and south 5.
    return Box{std::min(v[0], v[2]), std::max(v[1], v[3]), std::max(v[0], v[2]), std::min(v[1], v[3])};
}

// Turns a sample place into one result of the jsonv2 form. Optional details are copied when the
// place has them; the coordinates, name, category and type are needed in every place.
Json nominatimItem(const Json &place, int id)
{
    Json address = Json::object();
    for (const char *key : {"house_number", "road", "city", "town", "state", "postcode", "country", "country_code"}) {
        if (place.contains(key))
            address[key] = place[key];
    }
    if (place.contains("state_code"))
        address["ISO3166-2-lvl4"] = place["state_code"];
    Json extratags = Json::object();
    for (const char *key : {"website", "phone", "opening_hours"}) {
        if (place.contains(key))
            extratags[key] = place[key];
    }
    QStringList display{text(place, "name")};
    const QString street = QString(text(place, "house_number") + QLatin1Char(' ') + text(place, "road")).trimmed();
    // A place is expected to have a city or a town, not both, as the two texts are joined without
    // a separator.
    const QString locality = text(place, "city") + text(place, "town");
    for (const QString &part : {street, locality, text(place, "state"), text(place, "postcode"), text(place, "country")}) {
        if (!part.isEmpty())
            display.append(part);
    }
    // Coordinates go out as text with seven decimals, the way Nominatim sends them: 38.7 becomes
    // "38.7000000". A client has to parse them.
    return Json{{"place_id", id}, {"osm_type", "node"}, {"lat", toStd(QString::number(place["lat"].get<double>(), 'f', 7))},
                {"lon", toStd(QString::number(place["lon"].get<double>(), 'f', 7))}, {"category", place["category"]},
                {"type", place["type"]}, {"place_rank", 30}, {"addresstype", place["type"]}, {"name", place["name"]},
                {"display_name", toStd(display.join(QStringLiteral(", ")))}, {"address", address},
                {"extratags", extratags}};
}

} // namespace

void ApiServer::addPlaceRoutes()
{
    // Open like the public service it stands for: the program sends no session to it.
    m_router.add(
        "GET", QStringLiteral("places/search"),
        [](Call &c) {
            const QString format = queryValue(c, QStringLiteral("format"));
            if (!format.isEmpty() && format != u"jsonv2" && format != u"json")
                throw HttpError{400, QStringLiteral("Only format=json and format=jsonv2 are served here.")};
            const QString query = folded(queryValue(c, QStringLiteral("q")));
            if (query.isEmpty())
                throw HttpError{400, QStringLiteral("Nothing to search for.")};
            bool limitOk = false;
            int limit = queryValue(c, QStringLiteral("limit")).toInt(&limitOk);
            // Requests are held between 1 and 40, so 0 gives 1 and 100 gives 40. A missing or
            // unreadable limit gives 10.
            limit = limitOk ? std::clamp(limit, 1, 40) : 10;
            std::optional<Box> box;
            if (c.query.hasQueryItem(QStringLiteral("viewbox"))) {
                // A viewbox that is present but malformed is an error, while an absent one leaves
                // the box unset.
                box = parseViewbox(queryValue(c, QStringLiteral("viewbox")));
                if (!box)
                    throw HttpError{400, QStringLiteral("viewbox must be four numbers: west,north,east,south.")};
            }
            // Takes effect only together with a viewbox. Without this flag the box just ranks the
            // results, and places outside it still appear.
            const bool bounded = queryValue(c, QStringLiteral("bounded")) == u"1";

            // Read at the first search and kept for the life of the process, so an edited fixture
            // shows after a restart.
            static const Json places = loadFixture(QStringLiteral(":/devserver/places.json")).value("places", Json::array());
            const std::optional<QStringList> kinds = categoryOf(query);
            std::vector<std::pair<double, int>> found; // distance to the box's centre, index
            for (int i = 0; i < int(places.size()); ++i) {
                const Json &place = places[std::size_t(i)];
                const double lat = place["lat"].get<double>();
                const double lon = place["lon"].get<double>();
                // A category query compares kinds and ignores names; any other query must occur
                // somewhere in the folded name.
                if (kinds ? !isOfKind(place, *kinds) : !folded(text(place, "name")).contains(query))
                    continue;
                if (box && bounded && !box->contains(lat, lon))
                    continue;
                // Plain distance in degrees, good enough for ordering but not a length. Without a
                // box it is 0 throughout, and the stable sort then keeps the order of the fixture.
                const double distance = box ? std::hypot(lat - box->centreLat(), lon - box->centreLon()) : 0;
                found.emplace_back(distance, i);
            }
            std::stable_sort(found.begin(), found.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            Json reply = Json::array();
            for (const auto &[distance, index] : found) {
                // The limit is applied after sorting, so the places nearest to the centre are the
                // ones kept.
                if (int(reply.size()) == limit)
                    break;
                // The id comes from the position in the fixture, counted from 1, so a place has
                // the same id in whatever search finds it.
                reply.push_back(nominatimItem(places[std::size_t(index)], index + 1));
            }
            return Reply::json(reply);
        },
        Router::Public);
}

} // namespace devserver
