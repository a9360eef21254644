#pragma once

#include "app/core/json.h"
#include "cartobridge/src/cllocationcoordinate2d.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class TripContext;
namespace engine {
class BinaryMessenger;
}

// One of the trip's own pins on the map: a stop, a stay or an activity.
struct TripPin
{
    QString id; // unique among the trip's pins
    QString kind; // "Stop", "Stay" or "Activity"
    QString title;
    std::optional<QString> subtitle;
    double lat = 0;
    double lng = 0;
};

// What the map screen starts from: the trip's pins, the centre and the stops' labels.
struct TripPins
{
    std::vector<TripPin> pins;
    std::optional<cartobridge::CLLocationCoordinate2D> center;
    QString centerLabel = QStringLiteral("this area");
    // The stop at the centre; none when the centre is a stay or an activity.
    std::optional<qint64> selectedStopId;
    // Labels such as "Vail, Colorado" by stop id (0 for stops without one).
    std::map<qint64, QString> stopLabels;
    // Positions found by geocoding stops that carry no coordinates, by stop id.
    std::map<qint64, cartobridge::CLLocationCoordinate2D> stopCoords;
};

// The map coordinate (latitude checked, longitude wrapped); nothing for a latitude outside -90 to
// 90 or a longitude that is not finite, which a host reply may carry.
std::optional<cartobridge::CLLocationCoordinate2D> mapCoordinate(double latitude, double longitude);

// A coordinate of a record: a number, or a text that spells a decimal number.
std::optional<double> coordVal(const Json &value);

// The record's position from "lat" (else "latitude") and "lng", "lon" or "longitude"; nothing
// unless both are numbers within range and the pair is not exactly (0, 0).
std::optional<std::pair<double, double>> coordsOf(const Json &record);

// Places the trip's stops (geocoding those without coordinates, one after the other, biased
// toward the first placed stop and hinted with the US state the trip names), stays and
// activities. The context's graph is read once, at the start.
QCoro::Task<TripPins> resolveTripPins(const TripContext &context, engine::BinaryMessenger *messenger);

// Gives repeated pin ids the suffix "#2", "#3", ... in order, keeping the first as it is; the map
// refuses two pins with one id.
void makePinIdsUnique(std::vector<TripPin> &pins);
