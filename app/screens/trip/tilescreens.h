#pragma once

// The screens the hub opens from its tiles, and the members panel under them.
// NOTE: each factory is defined beside the screen it makes. A screen that is not written yet is
// made by its file in app/screens/trip/placeholders/; the screen's own work deletes that file and
// defines the factory in its own folder, so the hub never changes.

class QWidget;
class Session;
class TripContext;

// Full pages, each made with the hub's context (the account screen with the session).
QWidget *createItineraryScreen(const TripContext &context, bool ideas);
QWidget *createMapScreen(const TripContext &context);
QWidget *createCalendarScreen(const TripContext &context);
QWidget *createPackingScreen(const TripContext &context);
QWidget *createBudgetScreen(const TripContext &context);
QWidget *createSharingScreen(const TripContext &context);
QWidget *createLodgingScreen(const TripContext &context);
QWidget *createTravelScreen(const TripContext &context);
QWidget *createShoppingScreen(const TripContext &context);
QWidget *createDocumentsScreen(const TripContext &context);
QWidget *createPhotosScreen(const TripContext &context);
QWidget *createHealthScreen(const TripContext &context);
QWidget *createTimelinesScreen(const TripContext &context);
QWidget *createAddressBookScreen(const TripContext &context);
QWidget *createAccountScreen(Session &session);

// The "People on this trip" panel under the tiles. It keeps the context it is made with and
// follows newly loaded graphs through the context's source.
QWidget *createPeoplePanel(const TripContext &context);
