#pragma once

#include <QLatin1String>
#include <QPushButton>

// The route name under which the trips list pushes a trip's hub.
inline constexpr QLatin1String kTripHomeRoute("tripHome");

// The full-width "Trip home" button: back to the trip hub, or to the first page when no hub is open.
class TripHomeButton final : public QPushButton
{
    Q_OBJECT
public:
    explicit TripHomeButton(QWidget *parent = nullptr);

private:
    void goHome();
};

// The part under a trip screen's title bar that holds the "Trip home" button.
QWidget *tripHomeBarBottom(QWidget *parent = nullptr);
