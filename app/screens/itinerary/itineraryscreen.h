#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include <QPointer>

#include <vector>

namespace ui {
class Card;
class ScrollColumn;
}

// The trip's day-by-day plan (stops with their activities and stays, loose stays and plans, and
// the travel legs), or with `showIdeas` the trip's Idea Board. It reads everything from the trip
// graph and redraws whenever the hub loads a new one.
class ItineraryScreen final : public ui::Page
{
    Q_OBJECT
public:
    // Opens an entry editor of another screen: the leg or stay to edit, or none for a new one.
    using EntrySheetOpener = std::function<QCoro::Task<>(QWidget *context, TripContext ctx, std::optional<Json> existing)>;

    ItineraryScreen(TripContext ctx, bool showIdeas, QWidget *parent = nullptr);

    bool showsIdeas() const { return m_showIdeas; }

    // NOTE: the travel and lodging editors belong to their own screens; the factory hands them
    // in. Without one, the rows that would open it do nothing.
    void setTravelSheetOpener(EntrySheetOpener opener) { m_openTravelSheet = std::move(opener); }
    void setLodgingSheetOpener(EntrySheetOpener opener) { m_openLodgingSheet = std::move(opener); }

private:
    // One step of making the list: a new card (no make) or a row of the open card.
    struct BuildStep
    {
        QString card;
        std::function<QWidget *()> make;
    };

    void rebuild();
    void startCard(const QString &objectName);
    void addRow(std::function<QWidget *()> make);
    void buildMore();
    void buildMoreWhenNearTheEnd();
    void buildItinerary();
    void buildIdeas();
    QWidget *stayRow(const Json &stay);
    QCoro::Task<> editActivity(std::optional<Json> existing);
    QCoro::Task<> openTravel(std::optional<Json> existing);
    QCoro::Task<> openLodging(Json existing);
    QCoro::Task<> addIdea();

    TripContext m_ctx;
    bool m_showIdeas;
    ui::ScrollColumn *m_list = nullptr;
    std::vector<BuildStep> m_steps;
    size_t m_nextStep = 0;
    QPointer<ui::Card> m_openCard;
    EntrySheetOpener m_openTravelSheet;
    EntrySheetOpener m_openLodgingSheet;
};
