/*
 * Shows the trip's timelines as a list of cards, opens the thread of a pressed one and creates new
 * ones from a dialog. Records come from the trip graph at first and from the server once a load
 * has succeeded; showList() copies the current source into m_shown, which the row callbacks index.
 * The network and dialog work runs in coroutines that can outlive the screen, so they hold a copy
 * of the trip context and test a QPointer after an await before they touch the screen again.
 */
#include "app/screens/timelines/timelinesscreen.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/recordrows.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/timelines/timelinecard.h"
#include "app/screens/timelines/timelinerecords.h"
#include "app/screens/timelines/timelinethreadscreen.h"
#include "app/screens/trip/graphloader.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace timelines;

QWidget *createTimelinesScreen(const TripContext &context)
{
    return new TimelinesScreen(context);
}

namespace {

// The room around the cards of the list.
constexpr int kListPadding = 16;

// Seconds and milliseconds are fixed at zero and no time zone is added. With the separator T, half
// past six in the evening of 4 March 2025 gives "2025-03-04T18:30:00.000"; the start button uses a
// space instead.
QString startText(const QDate &date, const QTime &time, QChar separator)
{
    return date.toString(u"yyyy-MM-dd") + separator + time.toString(u"HH:mm") + QStringLiteral(":00.000");
}

// The content of the "New timeline" dialog and its own state.
class NewTimelineForm final : public QWidget
{
public:
    NewTimelineForm(TimelinesScreen::Clock clock) : m_clock(std::move(clock))
    {
        setObjectName(QStringLiteral("newTimelineForm"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        m_title = new ui::TextField(QStringLiteral("Title (e.g. Dinner Tuesday)"));
        m_title->setObjectName(QStringLiteral("titleField"));
        column->addWidget(m_title);
        m_event = new ui::SwitchRow(QStringLiteral("This is an event"),
                                    QStringLiteral("Events carry a place, a time, and a join list."));
        m_event->setObjectName(QStringLiteral("eventSwitch"));
        column->addWidget(m_event);

        m_eventFields = new QWidget;
        m_eventFields->setObjectName(QStringLiteral("eventFields"));
        auto *fields = new QVBoxLayout(m_eventFields);
        fields->setContentsMargins(0, 0, 0, 0);
        fields->setSpacing(12);
        m_place = new ui::TextField(QStringLiteral("Place name"));
        m_place->setObjectName(QStringLiteral("placeField"));
        m_address = new ui::TextField(QStringLiteral("Address"));
        m_address->setObjectName(QStringLiteral("addressField"));
        m_startRow = new QPushButton;
        m_startRow->setObjectName(QStringLiteral("startRow"));
        m_startRow->setFlat(true);
        m_startRow->setAutoDefault(false);
        m_startRow->setCursor(Qt::PointingHandCursor);
        m_startRow->setIcon(ui::icon(QStringLiteral("schedule")));
        m_startRow->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 4px;"));
        fields->addWidget(m_place);
        fields->addWidget(m_address);
        fields->addWidget(m_startRow);
        column->addWidget(m_eventFields);

        connect(m_event->switchButton(), &ui::Switch::toggled, this, [this] { redraw(); });
        connect(m_startRow, &QPushButton::clicked, this, [this] { pickStart(); });
        // The switch sends no signal for the state it starts in, so the event fields and the start
        // button's text are set once here.
        redraw();
    }

    // The body of the new timeline, or nothing when the title is blank.
    std::optional<Json> body() const
    {
        const QString title = m_title->text().trimmed();
        if (title.isEmpty())
            return std::nullopt;
        Json body = Json::object();
        body["title"] = title.toStdString();
        body["is_event"] = m_event->isChecked();
        // Sent whenever they hold a value, also when the switch was turned off after.
        const QString place = m_place->text().trimmed();
        if (!place.isEmpty())
            body["place_name"] = place.toStdString();
        const QString address = m_address->text().trimmed();
        if (!address.isEmpty())
            body["place_address"] = address.toStdString();
        // The start is tied to the date alone: without a picked date the key is left out, and with
        // one the time has a value too, midnight if none was chosen.
        if (m_startDate)
            body["starts_at"] = startText(*m_startDate, m_startTime, u'T').toStdString();
        return body;
    }

private:
    void redraw()
    {
        m_eventFields->setVisible(m_event->isChecked());
        m_startRow->setText(ui::literalText(m_startDate ? startText(*m_startDate, m_startTime, u' ')
                                                        : QStringLiteral("Pick date & time")));
    }

    // Asks for a date and then for a time. Nothing is stored until both pickers have closed, so
    // giving up at the date leaves an earlier start as it was. The form can be deleted while a
    // picker is open, hence the test of self after each await.
    QCoro::Task<> pickStart()
    {
        QPointer<NewTimelineForm> self(this);
        const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
        const std::optional<QDate> date = co_await ui::pickDate(this, now.date(), QDate(2020, 1, 1), QDate(2100, 1, 1));
        if (!self || !date)
            co_return;
        const std::optional<QTime> time = co_await ui::pickTime(this, now.time());
        if (!self)
            co_return;
        m_startDate = *date;
        // Closing the time picker without a choice still keeps the date and means midnight. A
        // chosen time loses its seconds, so 18:30:45 is kept as 18:30.
        m_startTime = time ? QTime(time->hour(), time->minute()) : QTime(0, 0);
        redraw();
    }

    TimelinesScreen::Clock m_clock;
    ui::TextField *m_title = nullptr;
    ui::SwitchRow *m_event = nullptr;
    QWidget *m_eventFields = nullptr;
    ui::TextField *m_place = nullptr;
    ui::TextField *m_address = nullptr;
    QPushButton *m_startRow = nullptr;
    std::optional<QDate> m_startDate;
    QTime m_startTime;
};

} // namespace

TimelinesScreen::TimelinesScreen(const TripContext &context, QWidget *parent)
    : ui::Page(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("TimelinesScreen"));
    setTitle(QStringLiteral("Timelines"));
    setTitleBottom(tripHomeBarBottom());

    // The page gives its floating button the theme's look; the icon takes the button's text colour.
    auto *fab = new QPushButton(ui::icon(QStringLiteral("add_comment")), QStringLiteral("New timeline"));
    fab->setObjectName(QStringLiteral("newTimelineButton"));
    connect(fab, &QPushButton::clicked, this, [this] { createSheet(); });
    setFloatingButton(fab);

    m_model = new ui::RecordListModel(this);
    m_list = new ui::LongList;
    m_list->setObjectName(QStringLiteral("timelineList"));
    m_list->setRowsAroundAfterFirstPaint(true);
    m_list->setPadding(kListPadding);
    m_list->setSpacing(10);
    // Both callbacks index m_shown by row number, so the model's rows and m_shown must describe
    // the same list. The cast in the binder holds because rowFor() makes nothing but TimelineCard
    // widgets.
    m_list->setRowFactory([this](const QModelIndex &index) { return rowFor(index.row()); });
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        static_cast<TimelineCard *>(row)->setTimeline(m_shown[size_t(index.row())]);
        return true;
    });
    m_list->setModel(m_model);
    auto *intro = plainLabel(QStringLiteral("One place for the whole trip to talk — no group-text pileup. Start a "
                                            "timeline for anything; make it an event to add a place, a time, and a "
                                            "join list."),
                             QStringLiteral("timelinesIntro"));
    intro->setProperty("role", QStringLiteral("secondary"));
    m_list->setHeader(intro);
    // Return on the current row opens its thread, as a press on the card does.
    connect(m_list, &ui::LongList::rowActivated, this, [this](int row) {
        if (row >= 0 && size_t(row) < m_shown.size())
            openThread(m_shown[size_t(row)]);
    });
    m_loader = new GraphLoader(m_list);
    m_loader->setObjectName(QStringLiteral("timelinesLoader"));
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setBody(m_loader);
    setRefreshHandler([this]() -> QCoro::Task<> { return load(); });

    // Until a list is loaded the graph's timelines show, and follow the hub's reloads.
    connect(m_context.source(), &TripGraphSource::graphReplaced, this, [this] {
        if (!m_loaded)
            showList();
    });
    // The graph's timelines are drawn before the request starts, so the screen has content while
    // it waits. The task of load() is not awaited; it goes on by itself and redraws when the reply
    // comes.
    showList();
    load();
}

// An empty list from the server counts as loaded and is shown as empty; only the lack of any
// successful load falls back to the graph.
std::vector<Json> TimelinesScreen::shownList() const
{
    return m_loaded ? *m_loaded : m_context.timelines();
}

// Fetches the list and redraws whether that worked or not. A failure leaves m_loaded alone, so
// cards from an earlier load stay. If the screen is gone or no longer mounted when the reply
// arrives, nothing is changed and loadFinished is not sent.
QCoro::Task<> TimelinesScreen::load()
{
    QPointer<TimelinesScreen> self(this);
    // The copy lives in the coroutine, so the call does not depend on m_context if the screen is
    // destroyed during the wait.
    const TripContext context = m_context;
    try {
        std::vector<Json> list = co_await context.api().timelines(context.tripId());
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loaded = std::move(list);
        m_loading = false;
        m_error.reset();
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loading = false;
        m_error = failureMessage(failure);
    }
    showList();
    Q_EMIT loadFinished();
}

void TimelinesScreen::showList()
{
    // m_shown must be replaced before the model gets its rows, since building a row reads it. The
    // spinner and the error appear only when there is nothing else to show: if the first load
    // fails but the graph holds two timelines, the two cards show and the error does not.
    m_shown = shownList();
    const bool blank = !m_loaded && m_shown.empty();
    m_loader->setState(m_loading && blank, blank ? m_error : std::nullopt);
    m_model->setRows(recordRows(m_shown));
}

QWidget *TimelinesScreen::rowFor(int row)
{
    return row >= 0 && size_t(row) < m_shown.size() ? timelineCard(m_shown[size_t(row)]) : nullptr;
}

QWidget *TimelinesScreen::timelineCard(const Json &timeline)
{
    // Made inside the list before it is filled, so that it is not moved and styled again whole.
    auto *card = new TimelineCard([this](const Json &shown) { openThread(shown); }, m_list->widget());
    // As wide as the list shows it: showing it lays its texts out at the width it has, and a card
    // at a widget's first size would lay them out a word to a line first, each time shaping them.
    card->resize(m_list->viewport()->width() - 2 * kListPadding, card->height());
    card->setTimeline(timeline);
    return card;
}

// The record is taken by value because the coroutine waits until the thread closes, and by then
// the card that passed it may show another timeline or be gone.
QCoro::Task<> TimelinesScreen::openThread(Json timeline)
{
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<TimelinesScreen> self(this);
    const TripContext context = m_context;
    co_await nav->push(new TimelineThreadScreen(context, std::move(timeline)), QStringLiteral("timelineThread"));
    // Closed by any means: the list and the trip are fetched again, neither awaited.
    if (self && ui::Navigator::isMounted(self))
        self->load();
    // This goes through the copied context, so the trip is reloaded even when this screen was
    // closed along with the thread.
    context.reload();
}

// Runs the dialog until a creation succeeds, the user cancels or the title is blank. A failed
// request goes round again with a new modal around the same form. After a success the list and the
// trip are reloaded, and then the new thread is opened.
QCoro::Task<> TimelinesScreen::createSheet()
{
    QPointer<TimelinesScreen> self(this);
    // The form outlives each dialog, so that a refused creation opens it again as it was typed.
    QPointer<NewTimelineForm> form = new NewTimelineForm(m_clock);
    // The form has no parent between two dialogs, so nothing else would delete it if the coroutine
    // ended there. The QPointer turns null if a modal took the form down with it, and deleting
    // null does nothing.
    const auto dropForm = qScopeGuard([form] { delete form.data(); });
    const TripContext context = m_context;
    Json created;
    while (true) {
        auto *modal = new ui::Modal(this, ui::Modal::Kind::Dialog);
        modal->setObjectName(QStringLiteral("newTimelineDialog"));
        modal->setTitle(QStringLiteral("New timeline"));
        modal->setContent(form);
        form->show();
        modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
        modal->addAction(QStringLiteral("Create"), true, ui::Modal::ActionStyle::Filled)
            ->setObjectName(QStringLiteral("createButton"));
        const std::optional<QVariant> result = co_await modal->run();
        // The form is still there right after the await (the modal deletes itself later).
        if (!self || !form)
            co_return;
        // The form must leave the modal before that deletes itself, or it would go with it as a
        // child and the typed text would be lost for the next round.
        form->hide();
        form->setParent(nullptr);
        if (!result || !result->toBool())
            co_return;
        const std::optional<Json> body = form->body();
        if (!body)
            co_return;
        try {
            created = co_await context.api().createTimeline(context.tripId(), *body);
            break;
        } catch (const std::exception &failure) {
            if (!self || !ui::Navigator::isMounted(self))
                co_return;
            showError(self, failure);
        }
    }
    // This try is apart from the one in the loop so that a failure after the creation is only
    // reported. Inside the loop it would open the dialog again, and confirming that would create
    // the timeline a second time.
    try {
        if (self)
            co_await self->load();
        co_await context.reload();
        // A reply without a timeline id leaves nothing to open.
        if (self && ui::Navigator::isMounted(self) && pickInt(created, {"id"}))
            self->openThread(std::move(created));
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
    }
}
