/*
 * Turns the server's JSON reply about a place into plain structs. PlaceDetails::fromJson() is the
 * way in: it hands the "place" object to BackendPlace and finds each review source through
 * reviewsOf(), and SourceReviews then builds one PlaceReview per entry. Parts that are missing or
 * have the wrong shape become absent optionals, so one bad part does not discard the others.
 */
#include "app/core/placedetails.h"

#include "app/core/numbertext.h"

namespace {

// A number, or a text that reads as a decimal number.
std::optional<double> ratingOf(const Json &record)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find("rating");
    if (it == record.end())
        return std::nullopt;
    if (const auto n = jsonNumber(*it))
        return n;
    // parseDecimal() wants the whole text to be a number: "4.5" gives 4.5, "4.5 stars" gives
    // nothing.
    if (it->is_string())
        return parseDecimal(QString::fromStdString(it->get_ref<const std::string &>()));
    return std::nullopt;
}

std::optional<SourceReviews> reviewsOf(const Json &reply, const char *source)
{
    // The source is looked for inside the "reviews" object first and then at the top level of the
    // reply. An entry under "reviews" that is not an object does not end the search.
    const auto reviews = reply.find("reviews");
    if (reviews != reply.end() && reviews->is_object()) {
        const auto it = reviews->find(source);
        if (it != reviews->end() && it->is_object())
            return SourceReviews::fromJson(QString::fromLatin1(source), *it);
    }
    const auto own = reply.find(source);
    if (own != reply.end() && own->is_object())
        return SourceReviews::fromJson(QString::fromLatin1(source), *own);
    return std::nullopt;
}

} // namespace

BackendPlace BackendPlace::fromJson(const Json &record)
{
    BackendPlace p;
    p.category = pickStr(record, {"category"});
    p.address = pickStr(record, {"address"});
    p.phone = pickStr(record, {"phone"});
    p.website = pickStr(record, {"website", "url"});
    p.hours = pickStr(record, {"hours"});
    return p;
}

PlaceReview PlaceReview::fromJson(const Json &record)
{
    PlaceReview r;
    r.author = pickStr(record, {"author"});
    r.rating = ratingOf(record);
    r.relativeTime = pickStr(record, {"relative_time", "relativeTime"});
    r.text = pickStr(record, {"text"});
    return r;
}

SourceReviews SourceReviews::fromJson(const QString &source, const Json &record)
{
    Q_UNUSED(source); // the source is known to the caller and not kept
    SourceReviews s;
    // A record without a status counts as unavailable, so isOk() is false even if it carries
    // reviews.
    s.status = pickStr(record, {"status"}).value_or(QStringLiteral("unavailable"));
    s.rating = ratingOf(record);
    s.reviewCount = pickInt(record, {"review_count", "reviewCount"});
    // The checks come first because at() throws on a missing key; without the key, asMapList()
    // gets a null value.
    const Json reviews = record.is_object() && record.contains("reviews") ? record.at("reviews") : Json();
    for (const auto &review : asMapList(reviews))
        s.reviews.push_back(PlaceReview::fromJson(review));
    return s;
}

PlaceDetails PlaceDetails::fromJson(const Json &reply)
{
    PlaceDetails d;
    if (!reply.is_object())
        return d;
    const auto place = reply.find("place");
    // An empty "place" object still gives a BackendPlace with every field absent, which differs
    // from having no place at all.
    if (place != reply.end() && place->is_object())
        d.place = BackendPlace::fromJson(*place);
    d.google = reviewsOf(reply, "google");
    d.yelp = reviewsOf(reply, "yelp");
    return d;
}
