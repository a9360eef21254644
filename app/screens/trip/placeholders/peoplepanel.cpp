#include "app/screens/trip/tilescreens.h"

#include <QWidget>

QWidget *createPeoplePanel(const TripContext &)
{
    // Empty until the members and invitations panel is written.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("peoplePanel"));
    return panel;
}
