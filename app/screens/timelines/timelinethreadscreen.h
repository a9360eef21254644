#pragma once

#include "app/core/json.h"
#include "app/mediatoattach.h"
#include "app/screens/timelines/postcard.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SeamMediaPrep;
namespace engine {
class BinaryMessenger;
}
namespace ui {
class LoadSwitch;
class LongList;
class RecordListModel;
class TextField;
}

// One group timeline: the event card of an event, the posts, and the composer that posts text,
// photos and "I paid" expenses.
class TimelineThreadScreen final : public ui::Page
{
    Q_OBJECT
public:
    TimelineThreadScreen(const TripContext &context, Json timeline, QWidget *parent = nullptr);
    ~TimelineThreadScreen() override;

    // The refetched record when there is one, else the one the screen was opened with.
    const Json &currentTimeline() const { return m_refetched ? *m_refetched : m_opened; }
    bool isEvent() const;
    int attachedCount() const { return int(m_media.size()); }
    bool expenseMode() const { return m_expenseMode; }
    bool holdsReceipt() const { return m_receipt.has_value(); }

    // Fetches the posts (and an event's detail) again; also the refresh action and the retry.
    QCoro::Task<> load();

Q_SIGNALS:
    void loadFinished();
    // Each action of the screen when it has ended, whatever its outcome (tests wait on it).
    void actionFinished();

private:
    QCoro::Task<> send();
    QCoro::Task<> attach();
    QCoro::Task<> attachReceipt();
    QCoro::Task<> saveMedia(Json media);
    QCoro::Task<> addRide();
    QCoro::Task<> joinToggle();
    QCoro::Task<> deletePost(Json post);

    void showThread();
    void showComposer();
    QWidget *eventCard();
    QWidget *postCard(const Json &post);
    QWidget *rowFor(int row);
    std::optional<qint64> userId() const;
    QWidget *composerBar();
    void fitComposerText();
    engine::BinaryMessenger &messenger();

    TripContext m_context;
    Json m_opened;
    std::optional<qint64> m_tlid;
    std::optional<Json> m_refetched;
    std::vector<Json> m_posts;
    std::optional<Json> m_event;
    bool m_loading = true;
    std::optional<QString> m_error;

    // Stands in for the engine's messenger in a session without a platform: every device call
    // then takes its fallback.
    std::unique_ptr<engine::BinaryMessenger> m_ownMessenger;
    std::unique_ptr<SeamMediaPrep> m_prep;
    std::vector<MediaToAttach> m_media;
    bool m_expenseMode = false;
    // Set while a post, a join or a ride is on its way: a second press is ignored, so one press
    // books one expense.
    bool m_posting = false;
    bool m_joining = false;
    bool m_addingRide = false;
    std::optional<Json> m_receipt;

    ui::LoadSwitch *m_loader = nullptr;
    QWidget *m_eventSlot = nullptr;
    QWidget *m_eventCard = nullptr;
    ui::RecordListModel *m_model = nullptr;
    ui::LongList *m_list = nullptr;
    QLabel *m_attachedLine = nullptr;
    QWidget *m_expenseRow = nullptr;
    ui::TextField *m_what = nullptr;
    ui::TextField *m_amount = nullptr;
    QToolButton *m_receiptButton = nullptr;
    QToolButton *m_expenseToggle = nullptr;
    QPlainTextEdit *m_text = nullptr;
};
