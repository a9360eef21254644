#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace engine {
struct AppContext;
}
namespace ui {
class LoadSwitch;
class LongList;
class RecordListModel;
}

// The trip's shared address book: the cards members chose to share and the people met on the
// trip, each of which anyone can save to their device's contacts or give a photo.
class AddressBookScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit AddressBookScreen(const TripContext &context, QWidget *parent = nullptr);

    // The eight keys of a card body, in the order they are sent.
    static const std::vector<std::string> &cardKeys();

    // One's own card shared, or someone met on the trip added.
    enum class CardKind { Mine, Met };

    // The kind, texts and names of a card form's dialog.
    struct CardDialog
    {
        CardKind kind;
        QString objectName;
        QString title;
        QString note;
        QString confirmLabel;
        QString confirmName;
    };

Q_SIGNALS:
    // A load has ended, shown or not.
    void loadFinished();
    // An action started from a button or an entry's menu has ended, however it ended.
    void actionFinished();


private:
    QCoro::Task<> load();
    // After a change: the address book\'s own list, then the trip.
    QCoro::Task<> reloadListAndTrip();
    QCoro::Task<> shareSheet(std::optional<Json> existing);
    QCoro::Task<> unshare();
    QCoro::Task<> metSheet();
    QCoro::Task<> entryPhoto(Json entry);
    QCoro::Task<> saveToPhone(Json entry);
    void snack(const QString &text);
    // Asks for a card until it is sent or given up: a refused send is shown and the form opens
    // again with what was typed; an incomplete card ends the action.
    QCoro::Task<> sendCard(CardDialog dialog, std::vector<QString> labels, std::vector<QString> values);
    // Whether a card of this kind may be sent; a met contact without a name or phone says so.
    bool isComplete(CardKind kind, const Json &card);
    // A failed step, through the one error path; the screen keeps what it shows.
    void showFailure(const std::exception &failure);
    // The list and the trip again after a change; a failure of either is shown.
    QCoro::Task<> reloadAfterChange();

    std::vector<Json> entries() const;
    std::optional<Json> myEntry() const;
    const engine::AppContext &platform() const;
    void redraw();
    QWidget *entryCard(int index);
    QWidget *header();
    QWidget *rowFor(int row);

    TripContext m_ctx;
    std::optional<Json> m_reply;
    // A new number whenever a load brings a reply that differs from the one held.
    quint64 m_replyRevision = 0;
    std::optional<QString> m_error;
    bool m_loading = true;

    // The entries shown, one list row each, then one row for the footnote.
    std::vector<Json> m_entries;


    ui::LoadSwitch *m_loader = nullptr;
    ui::RecordListModel *m_model = nullptr;
    ui::LongList *m_column = nullptr;
};
