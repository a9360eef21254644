#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QColor>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include <vector>

class QStackedWidget;

namespace ui {
class LongList;
class RecordListModel;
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
    // What an entry row shows, read from its record whenever the row is made or shown again.
    struct EntryLook
    {
        QString objectName;
        QString iconName;
        QColor iconColor;
        QString title;
        QString subtitle;
        bool onlyMe = false;
        std::function<void()> onClicked;
    };
    // A row of a card: the entry of a record (look), or a row that shows no record (a heading, a
    // note), made by make and named by kind.
    struct PieceRow
    {
        QString kind;
        std::function<QWidget *()> make;
        std::function<EntryLook()> look;
    };
    // A card of the list, or a piece of a long one: its rows are made when it comes into view.
    struct Piece
    {
        QString card;
        int cardIndex = 0;
        bool continuesAbove = false;
        bool continuesBelow = false;
        std::vector<PieceRow> rows;
    };
    struct Bound
    {
        int index = -1;
        std::vector<std::optional<EntryLook>> looks;
        QString shape;
    };

    void rebuild();
    void startCard(const QString &objectName);
    void addRow(const QString &kind, std::function<QWidget *()> make);
    void addEntry(std::function<EntryLook()> look);
    // The looks and shape of the piece at index, read once for the list's question of its kind and
    // the card then made or shown again for it.
    const Bound &boundOf(int index);
    QWidget *makePiece(const Piece &piece, const std::vector<std::optional<EntryLook>> &looks) const;
    static QString shapeOf(const Piece &piece, const std::vector<std::optional<EntryLook>> &looks);
    static void showRows(QWidget *card, const std::vector<std::optional<EntryLook>> &looks);
    void buildItinerary();
    void buildIdeas();
    EntryLook stayLook(const Json &stay);
    QCoro::Task<> editActivity(std::optional<Json> existing);
    QCoro::Task<> openTravel(std::optional<Json> existing);
    QCoro::Task<> openLodging(Json existing);
    QCoro::Task<> addIdea();

    TripContext m_ctx;
    bool m_showIdeas;
    QStackedWidget *m_stack = nullptr;
    ui::LongList *m_list = nullptr;
    ui::RecordListModel *m_model = nullptr;
    // The graph the pieces were listed from: their rows read their records from it.
    std::shared_ptr<const Json> m_graph;
    std::vector<Piece> m_pieces;
    // The piece whose kind the list asked for last.
    Bound m_bound;
    int m_cardCount = 0;
    quint64 m_rebuilds = 0;
    EntrySheetOpener m_openTravelSheet;
    EntrySheetOpener m_openLodgingSheet;
};
