#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <vector>

namespace ui {
class ScrollColumn;
}

// The trip's travel legs, earliest departure first, each opening the travel editor; the list
// follows every reload of the trip.
class TravelScreen final : public ui::Page
{
    Q_OBJECT

public:
    explicit TravelScreen(const TripContext &trip, QWidget *parent = nullptr);

    // The legs in the order shown: those with a readable departure (or leg date) earliest
    // first, then the rest.
    static std::vector<Json> sorted(std::vector<Json> legs);
    // The text lines under a card's title.
    static QStringList cardLines(const TripContext &trip, const Json &leg);

private:
    void rebuild();
    QWidget *card(const Json &leg);
    void openSheet(std::optional<Json> leg);

    TripContext m_trip;
    ui::ScrollColumn *m_list = nullptr;
};
