/*
 * Provides a button that returns to the trip hub and a fixed-height bar to hold it. A click runs
 * goHome, which looks up the navigator only then and does nothing if there is none.
 */
#include "app/screens/common/triphomebutton.h"

#include "app/theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>

TripHomeButton::TripHomeButton(QWidget *parent) : QPushButton(QStringLiteral("Trip home"), parent)
{
    setObjectName(QStringLiteral("TripHomeButton"));
    setIcon(ui::icon(QStringLiteral("home"), QColor::fromRgba(theme::ink)));
    setIconSize(QSize(25, 25));
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &TripHomeButton::goHome);
}

void TripHomeButton::goHome()
{
    if (auto *nav = ui::Navigator::of(this))
        nav->popUntilNamed(kTripHomeRoute);
}

QWidget *tripHomeBarBottom(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("tripHomeBar"));
    bar->setFixedHeight(70);
    auto *row = new QHBoxLayout(bar);
    // Margins of 4 and 12 leave 54 of the bar's 70 pixels, exactly the button's fixed height.
    row->setContentsMargins(16, 4, 16, 12);
    row->addWidget(new TripHomeButton(bar));
    return bar;
}
