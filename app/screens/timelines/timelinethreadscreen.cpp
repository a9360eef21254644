/*
 * Shows one timeline as a thread: an event card on top when it is an event, the posts below, and a
 * composer for text, media and an expense. load() fetches the thread and showThread() redraws it
 * from the stored replies; joining, adding a ride, deleting and posting change the server first
 * and then call load(), so the view follows the server's answer. The composer's unsent state is
 * held in members that showComposer() draws. User actions are coroutines that may outlive the
 * screen, and they send actionFinished when they end if it still exists.
 */
#include "app/screens/timelines/timelinethreadscreen.h"


#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/core/money.h"
#include "app/deviceservices.h"
#include "app/seammediaprep.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/recordrows.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/photos/photorules.h"
#include "app/screens/timelines/postcard.h"
#include "app/screens/timelines/timelinerecords.h"
#include "app/screens/trip/graphloader.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/serviceregistry.h"
#include "platform/services/imagechooser.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/textfield.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

using namespace timelines;

namespace {

// The room around the posts of the list.
constexpr int kListPadding = 16;

// The plain format matters because titles, names and addresses come from records: with automatic
// detection, text that looks like HTML would be rendered as markup.
QLabel *plainLabel(const QString &text, const QString &objectName, bool secondary = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary)
        label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

QToolButton *iconButton(const QString &iconName, const QString &tooltip, const QString &objectName)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(ui::icon(iconName));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A dense list row: an icon, a title and a grey subtitle.
QWidget *denseRow(const QString &iconName, const QString &title, const QString &subtitle, const QString &objectName)
{
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(ui::iconPixmap(iconName, 20, QColor::fromRgba(theme::muted), row->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(plainLabel(title, QStringLiteral("rowTitle")));
    texts->addWidget(plainLabel(subtitle, QStringLiteral("rowSubtitle"), true));
    layout->addLayout(texts, 1);
    return row;
}

// A row of buttons that stacks them when the width cannot hold them side by side, so no label
// is cut.
class ButtonRow final : public QWidget
{
public:
    ButtonRow()
    {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 4, 0, 0);
        m_layout->setSpacing(8);
    }
    void addButton(QPushButton *button) { m_layout->addWidget(button); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        int needed = 0;
        // The sum uses the buttons' preferred widths, which do not depend on the direction, so a
        // stacked row can return to one line when it gets wider. Spacing is counted once per
        // button: widths of 200 and 120 with a spacing of 8 need 336, and a row of 330 stacks
        // them.
        for (int i = 0; i < m_layout->count(); ++i)
            needed += m_layout->itemAt(i)->sizeHint().width() + m_layout->spacing();
        const auto direction = needed > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (direction != m_layout->direction())
            m_layout->setDirection(direction);
    }

private:
    QBoxLayout *m_layout = nullptr;
};

// The bytes of a chosen file; nothing when it cannot be read.
std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty byte array, which still counts as a value; nothing is returned
    // only when the file cannot be opened.
    return file.readAll();
}

QString savedMessage(const QString &tripName)
{
    return QStringLiteral("Saved into your “") + tripName + QStringLiteral("” Photos album.");
}

} // namespace

// A timeline that is not an object is replaced by an empty one, so later lookups by key have an
// object to work on. The id is read from m_opened, which must therefore be declared before m_tlid,
// as members are initialised in the order of their declaration.
TimelineThreadScreen::TimelineThreadScreen(const TripContext &context, Json timeline, QWidget *parent)
    : ui::Page(parent)
    , m_context(context)
    , m_opened(timeline.is_object() ? std::move(timeline) : Json::object())
    , m_tlid(pickInt(m_opened, {"id"}))
{
    setObjectName(QStringLiteral("TimelineThreadScreen"));
    setTitleBottom(tripHomeBarBottom());
    m_prep = std::make_unique<SeamMediaPrep>(messenger());

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("threadContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Into the page before it is filled: filled, it would be styled again through all it holds.
    m_loader = new GraphLoader(content);
    m_loader->setObjectName(QStringLiteral("threadLoader"));
    setBody(m_loader);
    m_eventSlot = new QWidget;
    auto *slotLayout = new QVBoxLayout(m_eventSlot);
    slotLayout->setContentsMargins(16, 12, 16, 0);
    column->addWidget(m_eventSlot);
    m_model = new ui::RecordListModel(this);
    m_list = new ui::LongList;
    m_list->setObjectName(QStringLiteral("postList"));
    m_list->setPadding(kListPadding);
    m_list->setSpacing(10);
    m_list->setRowFactory([this](const QModelIndex &index) { return rowFor(index.row()); });
    // A card shows another post of its shape.
    m_list->setRowKind([this](const QModelIndex &index) {
        // The kind is the post's shape, worked out as in postCard(), so a card is reused only for
        // posts it has the widgets for. A post with two photos and one with three are of different
        // kinds. A row beyond the posts has no kind.
        return size_t(index.row()) < m_posts.size()
                   ? QVariant::fromValue(PostCard::shapeOf(m_posts[size_t(index.row())], userId()))
                   : QVariant();
    });
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        // The cast relies on postCard() being the one maker of rows. There is no range test here,
        // so m_posts must be in step with the model's rows, which showThread() sees to after a
        // load.
        static_cast<PostCard *>(row)->setPost(m_posts[size_t(index.row())]);
        return true;
    });
    m_list->setModel(m_model);
    column->addWidget(m_list, 1);
    column->addWidget(composerBar());

    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setRefreshHandler([this]() -> QCoro::Task<> { return load(); });

    // The record handed in by the caller is drawn first, so a title and an event card are there
    // before the reply. showComposer() has to come after composerBar(), which creates the widgets
    // it sets.
    showThread();
    showComposer();
    load();
}

TimelineThreadScreen::~TimelineThreadScreen() = default;

// Uses the platform's messenger when the session has one. Otherwise the screen makes its own on
// the first call and keeps it, so later calls return the same object and the reference lasts as
// long as the screen does.
engine::BinaryMessenger &TimelineThreadScreen::messenger()
{
    const engine::AppContext *platform = m_context.session().platform();
    if (platform && platform->messenger)
        return *platform->messenger;
    if (!m_ownMessenger)
        m_ownMessenger = std::make_unique<engine::BinaryMessenger>();
    return *m_ownMessenger;
}

bool TimelineThreadScreen::isEvent() const
{
    return isSet(currentTimeline(), "is_event");
}

// Fetches the posts and, for a thread opened as an event, the event's details. Both replies are
// awaited before any member changes, so if either request fails the posts and details on show stay
// as they were. The thread is then redrawn in both cases.
QCoro::Task<> TimelineThreadScreen::load()
{
    QPointer<TimelineThreadScreen> self(this);
    const TripContext context = m_context;
    const bool openedAsEvent = isSet(m_opened, "is_event");
    try {
        // Thrown inside the try so that a missing id takes the same way as a failed request and
        // ends up as the loader's error text. Nothing is awaited on this path, so it finishes
        // before load() returns to its caller.
        if (!m_tlid)
            throw ApiFailure(QStringLiteral("This timeline can’t be opened: it has no id."));
        const qint64 tlid = *m_tlid;
        Json reply = co_await context.api().timelinePosts(context.tripId(), tlid);
        std::optional<Json> event;
        if (openedAsEvent)
            event = co_await context.api().timelineEvent(context.tripId(), tlid);
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        const Json refetched = subMap(reply, "timeline");
        const auto entry = reply.is_object() ? reply.find("timeline") : reply.end();
        // Only an object counts as a refetched timeline. Anything else clears m_refetched, and the
        // loader then goes by m_loading and m_error again.
        if (reply.is_object() && entry != reply.end() && entry->is_object())
            m_refetched = refetched;
        else
            m_refetched.reset();
        m_posts = asMapList(reply.is_object() && reply.contains("posts") ? reply["posts"] : Json());
        m_event = std::move(event);
        m_loading = false;
        m_error.reset();
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loading = false;
        m_error = failureMessage(failure);
    }
    showThread();
    Q_EMIT loadFinished();
}

void TimelineThreadScreen::showThread()
{
    setTitle(textOr(currentTimeline(), "title", QStringLiteral("Timeline")));
    // Once a timeline has been refetched, neither the spinner nor an error replaces the thread. A
    // refresh that fails after a good load therefore leaves the old posts readable.
    m_loader->setState(m_loading && !m_refetched, m_refetched ? std::nullopt : m_error);

    if (m_eventCard) {
        // Redrawn from inside its own join button's signal too: it goes later.
        m_eventCard->hide();
        // Losing its parent takes the old card out of the slot's layout at once. Without this it
        // would still be in the layout beside the new card until the event loop deletes it.
        m_eventCard->setParent(nullptr);
        m_eventCard->deleteLater();
        m_eventCard = nullptr;
    }
    if (isEvent()) {
        m_eventCard = eventCard();
        m_eventSlot->layout()->addWidget(m_eventCard);
    }
    m_eventSlot->setVisible(m_eventCard != nullptr);

    // The header is touched only when it does not match the posts: there are none and no header
    // yet, or there are some and the header is still up. A reload of a thread that stays empty
    // keeps the label it has.
    if (m_posts.empty() != (m_list->header() != nullptr)) {
        m_list->setHeader(m_posts.empty() ? plainLabel(QStringLiteral("No posts yet — say the first thing!"),
                                                       QStringLiteral("noPosts"), true)
                                           : nullptr);
    }
    m_model->setRows(recordRows(m_posts));
}

QWidget *TimelineThreadScreen::rowFor(int row)
{
    return row >= 0 && size_t(row) < m_posts.size() ? postCard(m_posts[size_t(row)]) : nullptr;
}

// Builds the card from nothing on each redraw, so the button's wording, the names and the rows
// cannot lag behind the record. What belongs to the timeline comes from currentTimeline(), while
// rides and expenses come from m_event.
QWidget *TimelineThreadScreen::eventCard()
{
    const Json &timeline = currentTimeline();
    auto *card = new ui::Card;
    card->setObjectName(QStringLiteral("eventCard"));
    card->column()->setSpacing(6);
    if (const auto place = textOf(timeline, "place_name")) {
        auto *label = plainLabel(QStringLiteral("📍 ") + *place, QStringLiteral("eventPlace"));
        label->setStyleSheet(QStringLiteral("font-weight: 700;"));
        card->addWidget(label);
    }
    if (const auto address = textOf(timeline, "place_address"))
        card->addWidget(plainLabel(*address, QStringLiteral("eventAddress")));
    if (const auto start = textOf(timeline, "starts_at"))
        card->addWidget(plainLabel(QStringLiteral("🕒 ") + *start, QStringLiteral("eventStart")));
    card->addWidget(plainLabel(QStringLiteral("Organized by ") + textOr(timeline, "created_by_name"),
                               QStringLiteral("eventOrganizer")));
    // A record without the key passes a null value, which asStringList() turns into an empty list,
    // and the card then says that nobody has joined.
    const QStringList joined = asStringList(timeline.contains("joined_members") ? timeline["joined_members"] : Json());
    card->addWidget(plainLabel(joined.isEmpty() ? QStringLiteral("Nobody has joined yet.")
                                                : QStringLiteral("Coming: ") + joined.join(QStringLiteral(", ")),
                               QStringLiteral("eventJoined")));

    auto *buttons = new ButtonRow;
    const bool joinedByMe = isSet(timeline, "joined_by_me");
    auto *join = ui::filledButton(joinedByMe ? QStringLiteral("You’re coming — tap to undo")
                                             : QStringLiteral("We’re coming too"));
    join->setObjectName(QStringLiteral("joinButton"));
    join->setIcon(ui::icon(joinedByMe ? QStringLiteral("check") : QStringLiteral("celebration"), Qt::white));
    connect(join, &QPushButton::clicked, this, [this] { joinToggle(); });
    auto *ride = ui::outlinedButton(QStringLiteral("Add ride"), QStringLiteral("local_taxi"));
    ride->setObjectName(QStringLiteral("addRideButton"));
    connect(ride, &QPushButton::clicked, this, [this] { addRide(); });
    buttons->addButton(join);
    buttons->addButton(ride);
    card->addWidget(buttons);

    // The details are present only after a load of a thread that was opened as an event. Until
    // then the card ends with its buttons and has no divider.
    if (m_event) {
        auto *divider = new QFrame;
        divider->setObjectName(QStringLiteral("eventDivider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::border).name()));
        card->addWidget(divider);
        for (const Json &r : asMapList(m_event->contains("rides") ? (*m_event)["rides"] : Json())) {
            card->addWidget(denseRow(QStringLiteral("local_taxi"),
                                     textOr(r, "from_place") + QStringLiteral(" → ") + textOr(r, "to_place"),
                                     textOr(r, "mode", QStringLiteral("ride")), QStringLiteral("rideRow")));
        }
        // An expense with amount_cents of 1250 ends in "$12.50". A missing name falls back to
        // "Expense", while a missing payer leaves the place after "Paid by" empty.
        for (const Json &e : asMapList(m_event->contains("expenses") ? (*m_event)["expenses"] : Json())) {
            card->addWidget(denseRow(QStringLiteral("receipt"), textOr(e, "name", QStringLiteral("Expense")),
                                     QStringLiteral("Paid by ") + textOr(e, "payer_name") + QStringLiteral(" • $")
                                         + amountText(e),
                                     QStringLiteral("eventExpenseRow")));
        }
    }
    return card;
}

// The shape decides which widgets the card gets and setPost() fills them. The buttons pass on what
// the card shows at the time of the press. deletePost() and saveMedia() take that by value, so
// they keep their own copy if the card is given another post while they wait.
QWidget *TimelineThreadScreen::postCard(const Json &post)
{
    // Made inside the list, so that it is not moved and styled again once filled.
    auto *card = new PostCard(PostCard::shapeOf(post, userId()),
                              {[this](const Json &shown) { deletePost(shown); },
                               [this](const Json &media) { saveMedia(media); }},
                              m_list->widget());
    // As wide as the list shows it: showing it lays its texts out at the width it has, and a card
    // at a widget's first size would lay them out a word to a line first, each time shaping them.
    card->resize(m_list->viewport()->width() - 2 * kListPadding, card->height());
    card->setPost(post);
    return card;
}

std::optional<qint64> TimelineThreadScreen::userId() const
{
    const auto &user = m_context.session().user();
    return user ? std::optional<qint64>(user->id) : std::nullopt;
}

// Creates the composer's widgets once. What is visible and which icons are lit is left to
// showComposer(), which the constructor calls after this.
QWidget *TimelineThreadScreen::composerBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("composerBar"));
    bar->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(6);

    m_attachedLine = plainLabel(QString(), QStringLiteral("attachedLine"), true);
    column->addWidget(m_attachedLine);

    m_expenseRow = new QWidget;
    m_expenseRow->setObjectName(QStringLiteral("expenseRow"));
    auto *expense = new QHBoxLayout(m_expenseRow);
    expense->setContentsMargins(0, 0, 0, 0);
    expense->setSpacing(8);
    m_what = new ui::TextField(QStringLiteral("What was it?"));
    m_what->setObjectName(QStringLiteral("whatField"));
    m_amount = new ui::TextField(QStringLiteral("Amount $"));
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setFixedWidth(110);
    m_amount->setInputHints(Qt::ImhFormattedNumbersOnly);
    m_receiptButton = iconButton(QStringLiteral("receipt_long"), QStringLiteral("Attach receipt"),
                                 QStringLiteral("receiptButton"));
    connect(m_receiptButton, &QToolButton::clicked, this, [this] { attachReceipt(); });
    expense->addWidget(m_what, 1);
    expense->addWidget(m_amount);
    expense->addWidget(m_receiptButton);
    column->addWidget(m_expenseRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *photos = iconButton(QStringLiteral("add_photo_alternate"), QStringLiteral("Add photos"),
                              QStringLiteral("addPhotosButton"));
    connect(photos, &QToolButton::clicked, this, [this] { attach(); });
    m_expenseToggle = iconButton(QStringLiteral("payments"), QStringLiteral("I paid — add an expense to Budget"),
                                 QStringLiteral("expenseToggle"));
    connect(m_expenseToggle, &QToolButton::clicked, this, [this] {
        // Switching off keeps the amount, the "what" text and the receipt; they are not sent.
        m_expenseMode = !m_expenseMode;
        showComposer();
    });
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("composerText"));
    m_text->setPlaceholderText(QStringLiteral("Write to the timeline…"));
    m_text->setTabChangesFocus(true);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { fitComposerText(); });
    auto *post = ui::filledButton(QStringLiteral("Post"));
    post->setObjectName(QStringLiteral("postButton"));
    connect(post, &QPushButton::clicked, this, [this] { send(); });
    row->addWidget(photos, 0, Qt::AlignBottom);
    row->addWidget(m_expenseToggle, 0, Qt::AlignBottom);
    row->addWidget(m_text, 1);
    row->addWidget(post, 0, Qt::AlignBottom);
    column->addLayout(row);
    // No change signal comes before the user types, so the height for the empty text is set here.
    fitComposerText();
    return bar;
}

void TimelineThreadScreen::fitComposerText()
{
    // One to three lines high; longer text scrolls inside.
    const int wanted = int(m_text->document()->size().height());
    // The document of a plain text edit measures its height in lines, not pixels, so it can be
    // limited directly. Empty text gives one line; five lines give a box of three and a scroll
    // bar.
    const int lines = std::clamp(wanted, 1, 3);
    m_text->setVerticalScrollBarPolicy(wanted > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The theme pads text boxes by 8 px above and below.
    const int margins = int(m_text->document()->documentMargin() * 2) + m_text->frameWidth() * 2 + 18;
    // With a line spacing of 17 and margins of 28, two lines make the box 62 pixels high. The
    // height is fixed, so the layout cannot stretch or squeeze it.
    m_text->setFixedHeight(lines * m_text->fontMetrics().lineSpacing() + margins);
}

// Brings the composer in line with m_media, m_expenseMode and m_receipt. Nothing watches these
// members, so code that changes one has to call this afterwards.
void TimelineThreadScreen::showComposer()
{
    if (m_media.empty()) {
        m_attachedLine->hide();
    } else {
        // Taking the front needs at least one item, which this branch has made sure of. Its
        // storage is the one named for the whole line.
        const bool cloud = m_media.front().storageBackend == QStringLiteral("cloudkit");
        m_attachedLine->setText(QString::number(m_media.size()) + QStringLiteral(" photo(s)/video(s) attached (")
                                + (cloud ? QStringLiteral("iCloud") : QStringLiteral("server storage"))
                                + QStringLiteral(")"));
        m_attachedLine->show();
    }
    m_expenseRow->setVisible(m_expenseMode);
    m_receiptButton->setIcon(ui::icon(m_receipt ? QStringLiteral("receipt") : QStringLiteral("receipt_long")));
    m_receiptButton->setProperty("holdsReceipt", m_receipt.has_value());
    m_expenseToggle->setIcon(ui::icon(QStringLiteral("payments"),
                                      m_expenseMode ? QColor::fromRgba(theme::primary) : QColor()));
    m_expenseToggle->setProperty("active", m_expenseMode);
}

namespace {

// Marks `flag` for as long as the returned guard lives; the screen may be gone by then.
auto whileRunning(QPointer<TimelineThreadScreen> self, bool TimelineThreadScreen::*flag)
{
    // The flag is passed as a pointer to member, so posting, joining and adding a ride share this
    // helper. The screen is not tested before the flag is set, so the caller must call this while
    // it exists.
    self.data()->*flag = true;
    // The caller has to keep the guard in a named variable, because a discarded one would clear
    // the flag at once. Kept in a coroutine, it clears the flag on a return and on an exception
    // alike.
    return qScopeGuard([self, flag] {
        if (self)
            self.data()->*flag = false;
    });
}

} // namespace

// Checks the input, builds the request body, sends it and, once accepted, empties the composer and
// reloads the thread and the trip. A refused request leaves the typed text, the media and the
// expense in place for another try.
QCoro::Task<> TimelineThreadScreen::send()
{
    QPointer<TimelineThreadScreen> self(this);
    // Declared before the posting guard and therefore destroyed after it, so whoever hears
    // actionFinished finds m_posting already false. It also fires on the early returns below,
    // where nothing was sent.
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    if (m_posting)
        co_return;
    const QString text = m_text->toPlainText().trimmed();
    std::optional<Json> expense;
    if (m_expenseMode) {
        const TypedAmount amount = readAmount(m_amount->text());
        // A number too large to hold gets its own message. It is tested first because the next
        // check would treat it like an amount that was not entered.
        if (amount.outOfRange) {
            showError(this, amountOutOfRangeText());
            co_return;
        }
        const std::optional<qint64> cents = amount.cents;
        // Zero, negative and unreadable amounts stop the post here. "12.50" passes as 1250 cents.
        if (!cents || *cents <= 0) {
            showInfo(this, QStringLiteral("Enter the amount you paid."));
            co_return;
        }
        expense = Json::object();
        (*expense)["amount_cents"] = *cents;
        const QString what = m_what->text().trimmed();
        if (!what.isEmpty())
            (*expense)["name"] = what.toStdString();
        if (m_receipt)
            (*expense)["receipt"] = *m_receipt;
    }
    // One of the three is enough: an expense can be posted without any text or photo. With none of
    // them the press does nothing.
    if (text.isEmpty() && m_media.empty() && !expense)
        co_return;
    if (!m_tlid)
        co_return;

    Json body = Json::object();
    // Empty parts are left out of the body instead of being sent as empty values, and so are the
    // media and the expense below.
    if (!text.isEmpty())
        body["body"] = text.toStdString();
    if (!m_media.empty()) {
        Json media = Json::array();
        for (const MediaToAttach &item : m_media)
            media.push_back(item.toJson());
        body["media"] = std::move(media);
    }
    if (expense)
        body["expense"] = std::move(*expense);

    const TripContext context = m_context;
    const qint64 tlid = *m_tlid;
    // Set after the checks, so that refused input does not block the button. Nothing before this
    // line awaits, so a second press cannot slip in between the test of m_posting and this.
    const auto posting = whileRunning(self, &TimelineThreadScreen::m_posting);
    try {
        co_await context.api().addTimelinePost(context.tripId(), tlid, std::move(body));
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        // The composer is emptied only after the server has accepted the post, and before the
        // reload, so a failing reload does not leave the sent text ready to be posted again.
        m_text->clear();
        m_amount->setText(QString());
        m_what->setText(QString());
        m_media.clear();
        m_expenseMode = false;
        m_receipt.reset();
        showComposer();
        co_await load();
        // The local context is used because the screen may have been closed during the load just
        // before.
        co_await context.reload();
    } catch (const ApiException &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
    } catch (const std::exception &) {
        // Any other failure ends the post quietly; the composer keeps what it holds.
    }
}

// Lets the user choose images, prepares them one after another and adds them to m_media, where
// they wait for send(). Files that cannot be read are skipped and named at the end, so one bad
// file does not cost the others.
QCoro::Task<> TimelineThreadScreen::attach()
{
    QPointer<TimelineThreadScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const engine::AppContext *platform = m_context.session().platform();
    // The platform, its services or the chooser itself may be absent; the three cases end in the
    // same message.
    platform::ImageChooser *chooser = platform && platform->services
                                          ? platform->services->find<platform::ImageChooser>()
                                          : nullptr;
    if (!chooser) {
        showInfo(this, QStringLiteral("Choosing images is not available on this device."));
        co_return;
    }
    const QList<platform::ChosenFile> images = co_await chooser->chooseImages(this, true);
    if (!self)
        co_return;
    QMap<QString, QString> metadata;
    metadata.insert(QStringLiteral("trip"), m_context.trip().name());
    metadata.insert(QStringLiteral("timeline"), textOr(currentTimeline(), "title"));
    QStringList unreadable;
    for (const platform::ChosenFile &image : images) {
        const std::optional<QByteArray> bytes = readBytes(image.path);
        const QString name = image.path.section(u'/', -1);
        // With three files chosen and the second unreadable, the first and third are attached in
        // that order and the message names the second.
        if (!bytes) {
            unreadable.append(name);
            continue;
        }
        MediaToAttach media = co_await m_prep->prepare(*bytes, name, metadata);
        // Each preparation is a wait during which the screen can go, and the next line writes to a
        // member, so the test stands inside the loop.
        if (!self)
            co_return;
        m_media.push_back(std::move(media));
    }
    // A screen that exists but is not mounted keeps the items added above and skips only the
    // redraw and the messages.
    if (!ui::Navigator::isMounted(self))
        co_return;
    showComposer();
    if (!unreadable.isEmpty())
        showError(this, QStringLiteral("Couldn’t read ") + unreadable.join(QStringLiteral(", ")) + u'.');
    // An empty choice gives no storage notice, since there is nothing that would be stored.
    if (!images.isEmpty() && !m_prep->usedCloud())
        showInfo(this, QStringLiteral("iCloud media isn’t available on this device yet — these photos will be "
                                      "stored on the server instead."));
}

// Reads one image into m_receipt, replacing a receipt chosen before. It is sent only with a post
// made in expense mode and stays in the composer until a post succeeds.
QCoro::Task<> TimelineThreadScreen::attachReceipt()
{
    QPointer<TimelineThreadScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const engine::AppContext *platform = m_context.session().platform();
    platform::ImageChooser *chooser = platform && platform->services
                                          ? platform->services->find<platform::ImageChooser>()
                                          : nullptr;
    if (!chooser) {
        showInfo(this, QStringLiteral("Choosing images is not available on this device."));
        co_return;
    }
    const QList<platform::ChosenFile> images = co_await chooser->chooseImages(this, false);
    // Choosing nothing leaves an earlier receipt as it was.
    if (!self || !ui::Navigator::isMounted(self) || images.isEmpty())
        co_return;
    const platform::ChosenFile &image = images.front();
    const std::optional<QByteArray> bytes = readBytes(image.path);
    if (!bytes) {
        showError(this, QStringLiteral("Couldn’t read ") + image.name + u'.');
        co_return;
    }
    // The image travels inside the JSON body, which cannot carry raw bytes, so it is encoded as
    // text. Base64 turns 3 bytes into 4 characters, so an image of 3 MB takes about 4 MB here and
    // in the request.
    m_receipt = Json{{"name", image.name.toStdString()}, {"data_base64", bytes->toBase64().toStdString()}};
    showComposer();
}

// Gets the file's bytes from iCloud or from the server, depending on where the record says they
// are stored, and hands them to the device's trip album. The outcome is gathered in one message
// that is shown at the end.
QCoro::Task<> TimelineThreadScreen::saveMedia(Json media)
{
    QPointer<TimelineThreadScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const TripContext context = m_context;
    engine::BinaryMessenger &channels = messenger();
    const QString tripName = context.trip().name();
    const QString fileName = photos::photoFileName(media);
    QString message;
    try {
        if (textOr(media, "storage_backend") == QStringLiteral("cloudkit")) {
            const std::optional<QString> ref = textOf(media, "external_ref");
            std::optional<QByteArray> bytes;
            // A record without a reference leaves the bytes unset and so ends in the same message
            // as a fetch that brought nothing.
            if (ref)
                bytes = co_await DeviceServices::cloudKitFetchMedia(channels, *ref);
            // This must come before the next use of the channels, because the messenger may be the
            // one the screen owns and would be gone with it. The server branch has the same test
            // for the same reason.
            if (!self)
                co_return;
            if (!bytes) {
                message = QStringLiteral("Couldn’t fetch this from iCloud on this device.");
            } else {
                const bool saved = co_await DeviceServices::savePhotoToTripAlbum(channels, *bytes, tripName, fileName);
                message = saved ? savedMessage(tripName)
                                : QStringLiteral("Couldn’t save to the trip album on this device.");
            }
        } else {
            const std::optional<qint64> mediaId = pickInt(media, {"id"});
            // The server finds the file by the timeline's and the item's ids; if either is missing
            // there is nothing to ask for, and the action ends without a message.
            if (!m_tlid || !mediaId)
                co_return;
            const QByteArray bytes = co_await context.api().timelineMedia(context.tripId(), *m_tlid, *mediaId);
            if (!self)
                co_return;
            const bool saved = co_await DeviceServices::savePhotoToTripAlbum(channels, bytes, tripName, fileName);
            message = saved ? savedMessage(tripName)
                            : QStringLiteral("Saving to the trip album isn’t available here — use Share instead.");
        }
    } catch (const std::exception &) {
        // A failed download ends the action without a message.
        co_return;
    }
    if (self && ui::Navigator::isMounted(self))
        showInfo(self, message);
}

// Asks for the ride in a dialog, sends it tagged to this timeline and reloads the thread, which
// brings the new row into the event card.
QCoro::Task<> TimelineThreadScreen::addRide()
{
    QPointer<TimelineThreadScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    if (m_addingRide)
        co_return;
    // Held from before the dialog opens until the reload is over, so pressing the button again in
    // that time opens no second dialog.
    const auto adding = whileRunning(self, &TimelineThreadScreen::m_addingRide);
    auto *modal = new ui::Modal(this, ui::Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("addRideDialog"));
    modal->setTitle(QStringLiteral("Add a ride for this event"));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("The ride record lives here, tagged to this event. Booking itself "
                                                "happens in Uber — this keeps the plan, the cost, and who paid in one "
                                                "place."),
                                 QStringLiteral("rideNote"), true));
    auto *pickup = new ui::TextField(QStringLiteral("Pickup"));
    pickup->setObjectName(QStringLiteral("pickupField"));
    auto *dropoff = new ui::TextField(QStringLiteral("Drop-off"));
    dropoff->setObjectName(QStringLiteral("dropoffField"));
    auto *cost = new ui::TextField(QStringLiteral("Cost (optional)"));
    cost->setObjectName(QStringLiteral("costField"));
    cost->setInputHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(pickup);
    column->addWidget(dropoff);
    column->addWidget(cost);
    modal->setContent(form);
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    modal->addAction(QStringLiteral("Add ride"), true, ui::Modal::ActionStyle::Filled)
        ->setObjectName(QStringLiteral("addRideConfirm"));
    // A cost with no cents is refused while the dialog is open, so what was typed stays.
    modal->setCloseCheck([cost](const QVariant &) {
        if (!readAmount(cost->text()).outOfRange)
            return true;
        showError(cost, amountOutOfRangeText());
        return false;
    });
    const std::optional<QVariant> result = co_await modal->run();
    // The screen is tested first because m_tlid is one of its members. Cancelling gives no true
    // result and ends here, before the fields are read.
    if (!self || !result || !result->toBool() || !m_tlid)
        co_return;

    // Read right after the await, while the dialog's fields are still there.
    Json body = Json{{"mode", "rideshare"}};
    const QString from = pickup->text().trimmed();
    if (!from.isEmpty())
        body["from_place"] = from.toStdString();
    const QString to = dropoff->text().trimmed();
    if (!to.isEmpty())
        body["to_place"] = to.toStdString();
    // Any cost that reads as a number is sent, zero and negative ones too.
    if (const std::optional<qint64> cents = centsFromText(cost->text()))
        body["cost_cents"] = *cents;

    const TripContext context = m_context;
    const qint64 tlid = *m_tlid;
    try {
        co_await context.api().addEventRide(context.tripId(), tlid, std::move(body));
        // The guard of m_addingRide is still held during this reload. Inside load() a failure is
        // turned into the loader's error state and not thrown on to here.
        if (self)
            co_await self->load();
    } catch (const std::exception &) {
        // A failed ride ends quietly.
    }
}

// Sends the opposite of the state on show and reloads. The button is not changed in advance: its
// text turns only when the reloaded record says so, and a failed request leaves it as it is.
QCoro::Task<> TimelineThreadScreen::joinToggle()
{
    QPointer<TimelineThreadScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    // A second press during the request would read the same old state and send the same call
    // again, so it is ignored.
    if (!m_tlid || m_joining)
        co_return;
    const auto joining = whileRunning(self, &TimelineThreadScreen::m_joining);
    const TripContext context = m_context;
    const qint64 tlid = *m_tlid;
    // Read before the wait, so the choice of call rests on what the button said when it was
    // pressed.
    const bool joined = isSet(currentTimeline(), "joined_by_me");
    try {
        if (joined)
            co_await context.api().unjoinTimeline(context.tripId(), tlid);
        else
            co_await context.api().joinTimeline(context.tripId(), tlid);
        // m_joining stays set during the reload, so the button takes no new press until the fresh
        // state has been drawn.
        if (self)
            co_await self->load();
    } catch (const std::exception &) {
        // A failed join ends quietly.
    }
}

// Deletes the post on the server and then reloads. The row is not taken out beforehand, so after a
// failed request the post is still in the list.
QCoro::Task<> TimelineThreadScreen::deletePost(Json post)
{
    QPointer<TimelineThreadScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    // Without an id for the post or the timeline there is nothing to address, and the press ends
    // without a request.
    const std::optional<qint64> postId = pickInt(post, {"id"});
    if (!m_tlid || !postId)
        co_return;
    const TripContext context = m_context;
    const qint64 tlid = *m_tlid;
    try {
        co_await context.api().deleteTimelinePost(context.tripId(), tlid, *postId);
        if (self)
            co_await self->load();
    } catch (const std::exception &) {
        // A failed delete ends quietly.
    }
}
