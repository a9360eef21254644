/*
 * Shows the user's trips and lets them open one or create one. load() fetches the list and stores
 * either m_trips or m_error, and redraw() turns m_loading, m_error and m_trips, in that order of
 * precedence, into the spinner or a rebuilt list. A card click opens a TripShell, while newTrip()
 * runs a dialog, posts the result and calls load() again so that the new trip comes from the
 * server. The coroutines hold a QPointer to the screen, since it can be destroyed while they wait.
 */
#include "app/screens/tripshome/tripshomescreen.h"

#include "app/screens/shared/elidedlabel.h"

#include "app/core/dates.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/trip/tilescreens.h"
#include "app/session.h"
#include "app/screens/trip/tripshell.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/spinner.h"
#include "platform/ui/textfield.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QDate kFirstStartDate(2020, 1, 1);
const QDate kLastStartDate(2035, 1, 1);
constexpr int kMaxContentWidth = 760;

QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and could render markup in a server message as rich
    // text; this way it is shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setPixmap(ui::iconPixmap(name, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// A row pressed as a whole; its labels pass presses on to it. As a card it draws the theme's
// white rounded card behind its content.
class PressRow final : public QAbstractButton
{
public:
    // The flag changes only the look: fill, border and corner radius. Pressing and focus work the
    // same for both kinds.
    explicit PressRow(bool card, QWidget *parent = nullptr) : QAbstractButton(parent), m_card(card)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the hover fill in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }

    // The sizes are those of the layout. Before one is set, both hints are an invalid QSize, which
    // Qt takes as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = m_card ? QColor::fromRgba(theme::card) : QColor(Qt::transparent);
        // Pressed is tested before hover, because the pointer is normally over the row during a
        // press. A plain row goes from clear to alpha 15 on hover and 28 when pressed.
        if (isDown())
            fill = QColor(45, 42, 38, m_card ? 20 : 28);
        else if (underMouse())
            fill = m_card ? QColor::fromRgba(theme::card).darker(102) : QColor(45, 42, 38, 15);
        // A card always has a border, coloured by focus. A plain row gets one only while it has
        // focus, so keyboard users can still find it.
        p.setPen(m_card || hasFocus() ? QPen(hasFocus() ? QColor::fromRgba(theme::primary) : QColor::fromRgba(theme::border), 1)
                                      : QPen(Qt::NoPen));
        p.setBrush(fill);
        p.drawRoundedRect(box, m_card ? 20 : 14, m_card ? 20 : 14);
    }

private:
    bool m_card;
};

// One trip of the list: luggage badge, name, dates, the server's stop count, chevron.
QWidget *tripCard(const Trip &trip)
{
    auto *card = new PressRow(true);
    card->setObjectName(QStringLiteral("tripCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(14);

    auto *badge = new QLabel;
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::iconPixmap(QStringLiteral("luggage"), 26, QColor::fromRgba(theme::primary), badge->devicePixelRatioF()));
    QColor tint = QColor::fromRgba(theme::primary);
    tint.setAlphaF(0.15);
    // HexArgb is needed to carry the alpha into the style sheet: 0.15 becomes 26 in hex at the
    // front, while the default name() would drop it and give a solid badge.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(tint.name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // A long name is cut with an ellipsis rather than push the card past the window's edge.
    auto *name = new ElidedLabel(trip.name());
    name->setObjectName(QStringLiteral("tripName"));
    name->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    column->addWidget(name);

    const auto start = trip.startDate();
    // A trip without a start date reads "Dates not set" even if it has an end date.
    auto *dates = plainLabel(start ? fmtDate(start) + QStringLiteral(" → ") + fmtDate(trip.endDate())
                                   : QStringLiteral("Dates not set"));
    dates->setObjectName(QStringLiteral("tripDates"));
    dates->setProperty("role", QStringLiteral("secondary"));
    column->addWidget(dates);

    // Tests whether a count is present, not its value: 0 shows "0 stop(s)", and a trip without a
    // count gets no line at all.
    if (const auto stops = trip.locationCount()) {
        auto *count = plainLabel(QString::number(*stops) + QStringLiteral(" stop(s)"));
        count->setObjectName(QStringLiteral("tripStops"));
        count->setProperty("role", QStringLiteral("secondary"));
        column->addWidget(count);
    }
    // The stretch gives the text all spare width and so keeps the chevron at the right edge.
    row->addLayout(column, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 24, QColor::fromRgba(theme::muted)), 0, Qt::AlignVCenter);
    return card;
}

// Opens the date picker for the new-trip dialog's date row and shows the choice on the row.
QCoro::Task<> pickStartDate(QPointer<QLabel> label, std::shared_ptr<std::optional<QDate>> picked, QDate today)
{
    const auto date = co_await ui::pickDate(label, today, kFirstStartDate, kLastStartDate);
    // A cancelled picker leaves an earlier choice in place. The label may have gone with its
    // dialog during the wait, and then neither the date nor the text is set.
    if (!date || !label)
        co_return;
    *picked = *date;
    label->setText(QStringLiteral("Starts ") + fmtDate(*date));
}

} // namespace

TripsHomeScreen::TripsHomeScreen(Session &session, QWidget *parent)
    : ui::Page(parent), m_session(&session), m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("TripsHomeScreen"));
    setTitle(QStringLiteral("My Trips"));

    auto *account = new QAction(ui::icon(QStringLiteral("account_circle")), QStringLiteral("Account"), this);
    account->setObjectName(QStringLiteral("accountAction"));
    account->setToolTip(QStringLiteral("Account"));
    addTitleAction(account)->setObjectName(QStringLiteral("accountButton"));
    connect(account, &QAction::triggered, this, [this] {
        // Nothing is reloaded when the account screen closes.
        if (auto *nav = ui::Navigator::of(this))
            nav->open(createAccountScreen(*m_session));
    });

    // Stands in for pull-to-refresh.
    setRefreshHandler([this] { return load(); });

    auto *fab = new QPushButton(ui::icon(QStringLiteral("add"), QColor::fromRgba(0xFF410001)), QStringLiteral("New trip"));
    fab->setObjectName(QStringLiteral("newTripButton"));
    connect(fab, &QPushButton::clicked, this, [this] { newTrip(); });
    setFloatingButton(fab);

    auto *body = new QWidget;
    // Holds two pages, the spinner and the list; redraw() switches between them and rebuilds only
    // the list.
    m_stack = new QStackedLayout(body);
    m_spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new ui::Spinner;
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);
    m_list = new ui::ScrollColumn;
    m_list->setObjectName(QStringLiteral("tripList"));
    m_list->setMaximumContentWidth(kMaxContentWidth);
    // Room under the last card for the floating button.
    m_list->column()->setContentsMargins(16, 16, 16, 96);
    m_stack->addWidget(m_list);
    setBody(body);

    redraw();
    // The task runs up to its first await right here and redraws on the way, so the stack and both
    // pages must already be in place.
    load();
}

// Switches to the spinner at once, then waits for the reply. loadFinished() is emitted after
// success and failure alike, provided the screen is still mounted.
QCoro::Task<> TripsHomeScreen::load()
{
    QPointer<TripsHomeScreen> self(this);
    m_loading = true;
    m_error.reset();
    redraw();
    try {
        const Json reply = co_await m_session->api().trips();
        if (self) {
            // Built aside and moved in when complete, so an exception halfway leaves the former
            // m_trips whole. Items that are not objects are skipped: two objects and a null give
            // two trips.
            std::vector<Trip> trips;
            for (const Json &item : reply) {
                if (item.is_object())
                    trips.emplace_back(item);
            }
            m_trips = std::move(trips);
        }
    } catch (const std::exception &e) {
        if (self)
            m_error = failureMessage(e);
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    m_loading = false;
    redraw();
    Q_EMIT loadFinished();
}

// Rebuilds the list from scratch for whichever state applies: an error with a retry button, the
// empty hint, or a card for each trip.
void TripsHomeScreen::redraw()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_spinnerPage);
        // Leaves before clear(), so a Retry button whose click started the load is not removed
        // while load() is still on its way to the first await.
        return;
    }
    m_list->clear();
    // Checked before m_trips, since a failed load keeps the trips of the last good one; the error
    // is shown in their place.
    if (m_error) {
        m_list->addSpacing(120);
        auto *text = plainLabel(*m_error);
        text->setObjectName(QStringLiteral("tripsError"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        m_list->addWidget(text);
        auto *retry = ui::textButton(QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        m_list->addWidget(retry, Qt::AlignHCenter);
    } else if (m_trips.empty()) {
        m_list->addSpacing(120);
        auto *glyph = iconLabel(QStringLiteral("flight_takeoff"), 56, QColor::fromRgba(theme::muted));
        m_list->addWidget(glyph, Qt::AlignHCenter);
        auto *text = plainLabel(QStringLiteral("No trips yet — create your first!"));
        text->setObjectName(QStringLiteral("noTripsText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        m_list->addWidget(text);
    } else {
        for (const Trip &trip : m_trips) {
            auto *card = tripCard(trip);
            // Copied for the lambda because the next load replaces m_trips, and a reference to the
            // trip would then dangle.
            const qint64 id = trip.id();
            // The cast is valid only as long as tripCard() returns a PressRow, which is a
            // QAbstractButton.
            connect(static_cast<QAbstractButton *>(card), &QAbstractButton::clicked, this, [this, id] { openTrip(id); });
            m_list->addWidget(card);
        }
    }
    m_list->addStretch();
    m_stack->setCurrentWidget(m_list);
}

void TripsHomeScreen::openTrip(qint64 tripId)
{
    // The list is not reloaded when the hub closes.
    if (auto *nav = ui::Navigator::of(this))
        nav->open(new TripShell(*m_session, tripId), kTripHomeRoute);
}

// Asks for a name and an optional start date, posts the trip and reloads the list. It leaves
// without a request when the dialog is dismissed or cancelled, or the name is blank.
QCoro::Task<> TripsHomeScreen::newTrip()
{
    QPointer<TripsHomeScreen> self(this);
    auto *modal = new ui::Modal(this, ui::Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("newTripDialog"));
    modal->setTitle(QStringLiteral("New trip"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *name = new ui::TextField(QStringLiteral("Trip name"));
    name->setObjectName(QStringLiteral("tripNameField"));
    column->addWidget(name);

    // Shared between this coroutine and the picker started from the row, so a picker that finishes
    // after the dialog has closed still writes to live memory.
    auto picked = std::make_shared<std::optional<QDate>>();
    auto *dateRow = new PressRow(false);
    dateRow->setObjectName(QStringLiteral("startDateRow"));
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(12, 12, 12, 12);
    auto *dateText = plainLabel(QStringLiteral("Pick a start date"));
    dateText->setObjectName(QStringLiteral("startDateText"));
    dateLayout->addWidget(dateText, 1);
    dateLayout->addWidget(iconLabel(QStringLiteral("calendar_today"), 22, QColor::fromRgba(theme::ink)));
    // The date comes from m_today when it is set, else from the system clock, and is fixed once
    // for the whole dialog.
    const QDate today = m_today ? m_today() : QDate::currentDate();
    // The row is also the receiver, so the connection ends with it and the raw dateText pointer, a
    // child of the row, is not used afterwards. pickStartDate() takes its arguments by value,
    // which keeps them in its own frame during the wait.
    connect(dateRow, &QAbstractButton::clicked, dateRow,
            [dateText, picked, today] { pickStartDate(QPointer<QLabel>(dateText), picked, today); });
    column->addWidget(dateRow);
    modal->setContent(content);

    modal->addAction(QStringLiteral("Cancel"), false)->setObjectName(QStringLiteral("cancelButton"));
    modal->addAction(QStringLiteral("Create"), true, ui::Modal::ActionStyle::Filled)->setObjectName(QStringLiteral("createButton"));

    const auto answer = co_await modal->run();
    // An empty answer and a false one both mean no trip; only Create gives true.
    if (!answer || !answer->toBool() || !self)
        co_return;
    // The fields are still there right after the await.
    const QString tripName = name->text().trimmed();
    const std::optional<QDate> start = *picked;
    // Trimming comes first, so a name of spaces counts as empty and nothing is sent.
    if (tripName.isEmpty())
        co_return;

    Json body = Json::object();
    body["name"] = tripName.toStdString();
    // Without a picked date both date keys are left out of the request, so a trip named Rome is
    // sent with its name alone.
    if (start) {
        // The one picked date is both the start and the end.
        body["start_date"] = ymd(*start).toStdString();
        body["end_date"] = ymd(*start).toStdString();
    }
    try {
        co_await m_session->api().post(QStringLiteral("/trips"), std::move(body));
    } catch (const std::exception &e) {
        // The error needs a mounted screen to appear on; otherwise the failure passes silently.
        // Either way the list is not reloaded.
        if (self && ui::Navigator::isMounted(self))
            showError(self, e);
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // The reply to the post is not used; the new card comes from fetching the whole list again.
    co_await load();
}
