#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <vector>

namespace ui {
class ScrollColumn;
}

// Where the group sleeps: the trip's stays, earliest check-in first, each opening the stay
// editor; the list follows every reload of the trip.
class LodgingScreen final : public ui::Page
{
    Q_OBJECT

public:
    explicit LodgingScreen(const TripContext &trip, QWidget *parent = nullptr);

    // The stays in the order shown: those with a readable check-in (or start date) earliest
    // first, then the rest.
    static std::vector<Json> sorted(std::vector<Json> stays);
    // The text lines under a card's title.
    static QStringList cardLines(const TripContext &trip, const Json &stay);
    // "Wi-Fi: name  ·  Password: secret", or empty without a Wi-Fi name.
    static QString wifiLine(const Json &stay);

private:
    void rebuild();
    QWidget *card(const Json &stay);
    void openSheet(std::optional<Json> stay);

    TripContext m_trip;
    ui::ScrollColumn *m_list = nullptr;
};
