#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>
#include <vector>

// The server's own record of a place.
struct BackendPlace
{
    std::optional<QString> category;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> website;
    std::optional<QString> hours;

    static BackendPlace fromJson(const Json &record);
};

// One review of a place from an outside source.
struct PlaceReview
{
    std::optional<QString> author;
    std::optional<double> rating;
    std::optional<QString> relativeTime; // the source's own wording of the review's age
    std::optional<QString> text;

    static PlaceReview fromJson(const Json &record);
};

// The reviews of one outside source ("google", "yelp").
struct SourceReviews
{
    QString status;
    std::optional<double> rating;
    std::optional<qint64> reviewCount;
    std::vector<PlaceReview> reviews;

    bool isOk() const { return status == u"ok"; }
    static SourceReviews fromJson(const QString &source, const Json &record);
};

// The server's details and reviews of a place, as the place sheet shows them.
struct PlaceDetails
{
    std::optional<BackendPlace> place;
    std::optional<SourceReviews> google;
    std::optional<SourceReviews> yelp;

    // A reply that is not a map gives details with all three parts absent.
    static PlaceDetails fromJson(const Json &reply);
};
