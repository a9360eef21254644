/*
 * Shows a trip's shared contact cards as a reusable-row list and runs the actions on them: sharing
 * or withdrawing one's own card, adding someone met, attaching a photo and saving a contact to the
 * phone. load() fetches the reply into m_reply, and redraw() derives the header, m_entries and the
 * model's row keys from it; the list then asks rowFor() and the binder for widgets by key. Actions
 * are coroutines that copy the trip context and hold a QPointer to the screen, checking it after a
 * wait before touching members. They emit actionFinished at the end if the screen still exists.
 */
#include "app/screens/addressbook/addressbookscreen.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/deviceservices.h"
#include "app/screens/addressbook/contactcard.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/trip/graphloader.h"
#include "app/screens/trip/tilescreens.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/imagechooser.h"
#include "platform/services/privatetempfiles.h"
#include "platform/services/sharesheet.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"
#include "platform/ui/textlabel.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcAddressBook, "roamwell.addressbook")

namespace {

// A field's text for a box or a subtitle line; missing and null read as empty.
QString fieldText(const Json &record, const std::string &key)
{
    // A record that is not an object counts as one with no fields.
    if (!record.is_object())
        return QString();
    const auto it = record.find(key);
    if (it == record.end())
        return QString();
    return jsonText(*it).value_or(QString());
}

// Takes the first entry whose key matches and accepts only a real bool: a number 1 or the string
// "true" reads as false. An empty map also gives false, which saveToPhone() relies on when there
// is no messenger to ask.
bool mapFlag(const engine::ValueMap &map, const char *key)
{
    for (const auto &[k, v] : map) {
        if (const auto name = k.asString(); name && *name == key) {
            const bool *flag = v.getIf<bool>();
            return flag && *flag;
        }
    }
    return false;
}

// The card dialog's content: a note and one box per card key, scrolling when the window is short.
struct CardForm
{
    // Neither pointer is owned here, as the struct has no destructor. The boxes are children of
    // the inner widget, which the scroll area owns, so they die with the area and must not be read
    // after it.
    QScrollArea *area = nullptr;
    std::vector<ui::TextField *> boxes;

    // labels and values are read by the index of the key, so both need at least as many items as
    // cardKeys(), in the same order.
    CardForm(const QString &note, const std::vector<QString> &labels, const std::vector<QString> &values)
    {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 8, 0);
        column->setSpacing(12);
        column->addWidget(plainLabel(note, QStringLiteral("cardNote"), "secondary"));
        const auto &keys = AddressBookScreen::cardKeys();
        for (size_t i = 0; i < keys.size(); ++i) {
            auto *box = new ui::TextField(labels[i]);
            box->setObjectName(QStringLiteral("field_") + QString::fromStdString(keys[i]));
            box->setText(values[i]);
            column->addWidget(box);
            boxes.push_back(box);
        }
        // The stretch takes up spare height, so the boxes stay together at the top of a tall
        // window.
        column->addStretch();
        area = new QScrollArea;
        area->setObjectName(QStringLiteral("cardFormScroll"));
        // The inner widget follows the area's width. With the horizontal bar off, the boxes narrow
        // with the dialog and only vertical scrolling remains.
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(inner);
        area->setMinimumWidth(360);
    }

    // What the boxes hold as typed, in key order (to open the form again as it was).
    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const ui::TextField *box : boxes)
            out.push_back(box->text());
        return out;
    }

    // Every box trimmed, all eight keys present in the order sent.
    Json body() const
    {
        // An empty box is sent as an empty string, not left out or null. isComplete() depends on
        // this when it reads the name and phone as strings.
        Json card = Json::object();
        const auto &keys = AddressBookScreen::cardKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            card[keys[i]] = boxes[i]->text().trimmed().toStdString();
        return card;
    }
};

// Raises the first letter only: "phone" becomes "Phone", but "context_note" would become
// "Context_note", so both callers give that key a label of their own.
QString capitalised(const std::string &key)
{
    QString text = QString::fromStdString(key);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// One card form in a modal: what was typed and whether the confirming button closed it.
struct CardAnswer
{
    // A default answer is unconfirmed and its card holds no keys, so confirmed has to be tested
    // before the card is read.
    bool confirmed = false;
    Json card;
    std::vector<QString> texts;
};

// Builds the form, waits for the modal and reads the boxes back. The reference parameters are used
// only before the wait; after it, only the form and its guard are.
QCoro::Task<CardAnswer> askForCard(QWidget *context, const AddressBookScreen::CardDialog &text, const std::vector<QString> &labels,
                                   const std::vector<QString> &values)
{
    CardForm form(text.note, labels, values);
    auto *modal = new ui::Modal(context);
    modal->setObjectName(text.objectName);
    modal->setTitle(text.title);
    modal->setContent(form.area);
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    modal->addAction(text.confirmLabel, true, ui::Modal::ActionStyle::Filled)->setObjectName(text.confirmName);
    // The form's raw pointers dangle once the area is destroyed, for instance with the screen
    // during the wait. The guard turns that case into an unconfirmed answer.
    QPointer<QScrollArea> area(form.area);
    const std::optional<QVariant> answer = co_await modal->run();
    // The boxes live until just after this resumption, unless the screen took them along.
    if (!area)
        co_return CardAnswer{};
    // No answer and a false answer both count as cancelled. The card is trimmed for sending, while
    // the texts stay as typed, for opening the form again.
    co_return CardAnswer{answer && answer->toBool(), form.body(), form.texts()};
}

} // namespace

QWidget *createAddressBookScreen(const TripContext &context)
{
    return new AddressBookScreen(context);
}

// This one list fixes the order of the boxes, labels, values and card body. Both sheets build
// their labels by looping over it, so a new key gets a box and a label without further change;
// "name" and "phone" must stay, as isComplete() reads them.
const std::vector<std::string> &AddressBookScreen::cardKeys()
{
    static const std::vector<std::string> keys{"name",     "phone",    "email",    "instagram",
                                               "tiktok",   "facebook", "snapchat", "context_note"};
    return keys;
}

AddressBookScreen::AddressBookScreen(const TripContext &context, QWidget *parent) : ui::Page(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("AddressBookScreen"));
    setTitle(QStringLiteral("Address Book"));
    setTitleBottom(tripHomeBarBottom());

    // Made before the list, whose row callbacks look up their keys in it.
    m_model = new ui::RecordListModel(this);
    // The switch and its list are made in their place in the page, so that neither is moved, and
    // told its style changed, once made.
    m_loader = new GraphLoader;
    setBody(m_loader);
    m_column = new ui::LongList(m_loader);
    m_column->setObjectName(QStringLiteral("addressBookList"));
    m_column->setPadding(16);
    m_column->setSpacing(12);
    m_column->setMaximumContentWidth(760);
    m_column->setRowFactory([this](const QModelIndex &index) { return rowFor(index.row()); });
    // A card that scrolled out shows an entry scrolling in; the note and the empty card are made anew.
    m_column->setRowKind([this](const QModelIndex &index) {
        // Entry keys start at 1, so key 3 stands for m_entries[2]. The note and the empty card
        // have negative keys, fail the first test and get an invalid kind, which keeps them out of
        // the reuse of cards.
        const qint64 key = m_model->keyAt(index.row());
        return key >= 1 && size_t(key - 1) < m_entries.size() ? QVariant(0) : QVariant();
    });
    m_column->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        // The cast and the unchecked index hold only for rows given kind 0 above: those have a key
        // within m_entries, and rowFor() makes them as ContactCard.
        const qint64 key = m_model->keyAt(index.row());
        static_cast<ContactCard *>(row)->bind(m_entries[size_t(key - 1)], int(key - 1));
        return true;
    });
    m_column->setModel(m_model);

    m_loader->setContent(m_column);
    m_loader->setObjectName(QStringLiteral("addressBookLoader"));
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    // Returns load()'s task, so the refresh can wait for it to end; the retry above just starts
    // one and lets it run.
    setRefreshHandler([this]() -> QCoro::Task<> { return load(); });

    // Drawn before loading, so that the loader has its state while the request runs. The task from
    // load() can be dropped because load() catches its failures and shows them through m_error.
    redraw();
    load();
}

// Falls back to one static empty context when the session has no platform, so callers test the
// services and messenger pointers and not the context itself. Being static, the fallback stays
// valid across their waits.
const engine::AppContext &AddressBookScreen::platform() const
{
    static const engine::AppContext none;
    const engine::AppContext *context = m_ctx.session().platform();
    return context ? *context : none;
}

std::vector<Json> AddressBookScreen::entries() const
{
    if (!m_reply || !m_reply->contains("entries"))
        return {};
    return asMapList((*m_reply)["entries"]);
}

// A missing, null or otherwise non-object "my_entry" means that the user shares no card. header()
// chooses its buttons by this.
std::optional<Json> AddressBookScreen::myEntry() const
{
    if (!m_reply)
        return std::nullopt;
    const auto it = m_reply->find("my_entry");
    if (it == m_reply->end() || !it->is_object())
        return std::nullopt;
    return *it;
}

void AddressBookScreen::snack(const QString &text)
{
    if (ui::Navigator::isMounted(this))
        ui::showSnackBar(this, text);
}

void AddressBookScreen::showFailure(const std::exception &failure)
{
    qCWarning(lcAddressBook) << "an action stopped";
    if (ui::Navigator::isMounted(this))
        showError(this, failure);
}

// Keeps a failed reload apart from a failed send: sendCard() calls this after its loop, so a
// reload error is shown without opening the form again and sending the card twice. What arrives
// here comes from the trip's reload, as load() handles its own failures.
QCoro::Task<> AddressBookScreen::reloadAfterChange()
{
    QPointer<AddressBookScreen> self(this);
    try {
        co_await reloadListAndTrip();
    } catch (const std::exception &failure) {
        if (self)
            self->showFailure(failure);
    }
}

// Fetches the book and redraws on success and failure alike. A failure keeps the earlier m_reply,
// so a failed refresh leaves the old list in place.
QCoro::Task<> AddressBookScreen::load()
{
    QPointer<AddressBookScreen> self(this);
    // A copy, because m_ctx goes with the screen if that is closed during the request.
    const TripContext ctx = m_ctx;
    try {
        Json reply = co_await ctx.api().addressBook(ctx.tripId());
        if (!self)
            co_return;
        // A reply of another type is treated as a loaded but empty book, so the later lookups
        // always work on an object.
        if (!reply.is_object())
            reply = Json::object();
        // The revision rises only when the content differs. Loading the same reply twice keeps the
        // number, and with it equal rows in redraw().
        if (!m_reply || *m_reply != reply)
            ++m_replyRevision;
        m_reply = std::move(reply);
        m_loading = false;
        m_error.reset();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_loading = false;
        m_error = failureMessage(failure);
    }
    redraw();
    Q_EMIT loadFinished();
}

namespace {
// The keys of the rows that are no entry.
constexpr qint64 kNoContactsRow = -1;
// Negative, so it can't collide with entry keys, which count up from 1.
constexpr qint64 kFootnoteRow = -2;
} // namespace

void AddressBookScreen::redraw()
{
    // When the redraw is put off until the screen is shown, only the loader is settled here; the
    // callback runs this method again to fill the list.
    if (m_reply && waitUntilShown([this] { redraw(); })) {
        m_loader->setState(false, std::nullopt);
        return;
    }
    const bool held = m_reply.has_value();
    // Loading and error states show only while there is no reply. After a failed first load this
    // passes false and m_error; after a failed refresh it passes false and no error.
    m_loader->setState(m_loading && !held, held ? std::nullopt : m_error);
    if (!held) {
        m_entries.clear();
        m_column->setHeader(nullptr);
        m_model->setRows({});
        return;
    }
    m_column->setHeader(header());
    // Every redraw makes the shown rows again, as their menus hold this load's records.
    m_entries = entries();
    // Put into each row, so rows with the same key still differ between two replies that differ.
    const QByteArray revision = QByteArray::number(m_replyRevision);
    QList<ui::RecordListModel::Row> rows;
    if (m_entries.empty())
        rows.append({kNoContactsRow, QString(), revision});
    for (size_t i = 0; i < m_entries.size(); ++i)
        rows.append({qint64(i) + 1, QString(), revision});
    // The footnote is always last: two entries give the keys 1, 2, -2, and an empty book gives -1,
    // -2.
    rows.append({kFootnoteRow, QString(), revision});
    // Must come after m_entries is replaced, since the row callbacks use these keys to index it.
    m_model->setRows(std::move(rows));
}

// Built anew on each redraw, because the buttons depend on whether the reply has a card of the
// user's own.
QWidget *AddressBookScreen::header()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Measured at the list's width alone, as the cards' texts are, not at widths nothing shows.
    column->addItem(new ui::TextLabelItem(plainLabel(QStringLiteral("Everyone’s contact cards for this trip — shared by choice, plus "
                                                                    "people you met along the way. Save anyone to your phone and they "
                                                                    "file into a Contacts group named for this trip."),
                                                     QStringLiteral("addressBookNote"), "secondary", header)));

    const std::optional<Json> own = myEntry();
    if (!own) {
        auto *share = ui::filledButton(QStringLiteral("Share my contact"), header);
        share->setObjectName(QStringLiteral("shareMyContactButton"));
        share->setIcon(ui::icon(QStringLiteral("contact_page"), Qt::white));
        // No existing card is passed, so shareSheet() fills the form from the profile instead.
        connect(share, &QPushButton::clicked, this, [this] { shareSheet(std::nullopt); });
        column->addWidget(share);
    } else {
        auto *edit = ui::outlinedButton(QStringLiteral("Edit my shared card"), QString(), header);
        edit->setObjectName(QStringLiteral("editMyCardButton"));
        edit->setIcon(ui::icon(QStringLiteral("edit"), QColor::fromRgba(theme::primary)));
        // The button keeps its own copy, so a later load that replaces m_reply can't pull the card
        // from under it.
        const Json card = *own;
        connect(edit, &QPushButton::clicked, this, [this, card] { shareSheet(card); });
        column->addWidget(edit);
        auto *stop = ui::textButton(QStringLiteral("Stop sharing my contact"), header);
        stop->setObjectName(QStringLiteral("stopSharingButton"));
        stop->setIcon(ui::icon(QStringLiteral("remove_circle_outline"), QColor::fromRgba(theme::primary)));
        connect(stop, &QPushButton::clicked, this, [this] { unshare(); });
        column->addWidget(stop);
    }

    auto *met = ui::outlinedButton(QStringLiteral("Add someone we met"), QString(), header);
    met->setObjectName(QStringLiteral("addMetButton"));
    met->setIcon(ui::icon(QStringLiteral("person_add"), QColor::fromRgba(theme::primary)));
    connect(met, &QPushButton::clicked, this, [this] { metSheet(); });
    column->addWidget(met);
    return header;
}

QWidget *AddressBookScreen::rowFor(int row)
{
    const qint64 key = m_model->keyAt(row);
    if (key == kNoContactsRow) {
        auto *empty = new ui::Card;
        empty->setObjectName(QStringLiteral("noContactsCard"));
        empty->addWidget(plainLabel(QStringLiteral("No contacts yet — be the first to share yours!"),
                                    QStringLiteral("noContactsText")));
        return empty;
    }
    if (key == kFootnoteRow) {
        auto *foot = plainLabel(QStringLiteral("Unsharing removes your card from this trip’s book — copies already saved "
                                               "to someone’s phone can’t be recalled."),
                                QStringLiteral("addressBookFootnote"), "secondary");
        return foot;
    }
    // Only entry keys should get this far. A key of 0 would wrap to a huge index, fail the range
    // test and give no widget.
    const size_t index = size_t(key - 1);
    return index < m_entries.size() ? entryCard(int(index)) : nullptr;
}

// The index must be within m_entries; rowFor() checks it. The handlers capture the card and not
// its entry, because the binder may later give the same card another entry.
QWidget *AddressBookScreen::entryCard(int index)
{
    // Made inside the list, so that the card is not moved and styled again.
    auto *card = new ContactCard(m_column->widget());
    // The actions read the entry the card shows when they are picked.
    connect(card, &ContactCard::saveToPhonePicked, this, [this, card] { saveToPhone(card->entry()); });
    connect(card, &ContactCard::photoPicked, this, [this, card] { entryPhoto(card->entry()); });
    // The same call the binder makes for a reused card, so new and reused cards are filled alike.
    card->bind(m_entries[size_t(index)], index);
    return card;
}

// Fills the form from the existing card, else from the reply's "profile_prefill", else leaves it
// blank. The card is taken by value because it must outlast the click that started this.
QCoro::Task<> AddressBookScreen::shareSheet(std::optional<Json> existing)
{
    Json source = Json::object();
    if (existing)
        source = *existing;
    else if (m_reply && m_reply->contains("profile_prefill") && (*m_reply)["profile_prefill"].is_object())
        source = (*m_reply)["profile_prefill"];

    std::vector<QString> labels;
    std::vector<QString> values;
    for (const std::string &key : cardKeys()) {
        labels.push_back(key == "context_note" ? QStringLiteral("Note (optional)") : capitalised(key));
        values.push_back(fieldText(source, key));
    }
    const CardDialog dialog{CardKind::Mine, QStringLiteral("shareContactModal"), QStringLiteral("Share my contact"),
                            QStringLiteral("This card goes into THIS trip’s address book, where everyone on the trip "
                                           "can see it and save it. It is yours to share — nobody is added without "
                                           "tapping this."),
                            QStringLiteral("Share"), QStringLiteral("shareButton")};
    co_await sendCard(dialog, labels, values);
}

// One's own card needs a name; a met contact needs a name and a phone. The card must come from
// CardForm::body(), which supplies both keys as trimmed strings, so a name of spaces only counts
// as empty.
bool AddressBookScreen::isComplete(CardKind kind, const Json &card)
{
    const bool named = !card["name"].get<std::string>().empty();
    // One's own card without a name is not sent, and nothing is said.
    if (kind == CardKind::Mine)
        return named;
    if (named && !card["phone"].get<std::string>().empty())
        return true;
    snack(QStringLiteral("A met-on-trip contact needs a name and a phone number."));
    return false;
}

// Asks, sends and asks again until the send succeeds or the user gives up. The parameters are by
// value because they must survive the waits, and values is overwritten between rounds.
QCoro::Task<> AddressBookScreen::sendCard(CardDialog dialog, std::vector<QString> labels, std::vector<QString> values)
{
    QPointer<AddressBookScreen> self(this);
    const TripContext ctx = m_ctx;
    while (true) {
        const CardAnswer answer = co_await askForCard(this, dialog, labels, values);
        if (!self)
            co_return;
        // The order matters: a cancelled answer may carry no card at all, so isComplete() must not
        // see it. An incomplete card ends the action here and does not open the form again.
        if (!answer.confirmed || !self->isComplete(dialog.kind, answer.card)) {
            Q_EMIT self->actionFinished();
            co_return;
        }
        try {
            if (dialog.kind == CardKind::Mine)
                co_await ctx.api().shareMyContact(ctx.tripId(), answer.card);
            else
                co_await ctx.api().addMetContact(ctx.tripId(), answer.card);
            break;
        } catch (const std::exception &failure) {
            if (!self)
                co_return;
            // Shown, and the form opens again with what was typed.
            self->showFailure(failure);
            // A coroutine can't wait inside a catch block, so the handler only stores the texts
            // and the next turn of the loop opens the dialog.
            values = answer.texts;
        }
    }
    if (self)
        co_await self->reloadAfterChange();
    if (self)
        Q_EMIT self->actionFinished();
}

// Reloads the book first and then the trip, skipping the trip if the screen has gone. A failure of
// the trip's reload passes to the caller, and both callers catch it.
QCoro::Task<> AddressBookScreen::reloadListAndTrip()
{
    QPointer<AddressBookScreen> self(this);
    const TripContext ctx = m_ctx;
    co_await load();
    if (self)
        co_await ctx.reload();
}

QCoro::Task<> AddressBookScreen::unshare()
{
    QPointer<AddressBookScreen> self(this);
    const TripContext ctx = m_ctx;
    auto *modal = new ui::Modal(this);
    modal->setObjectName(QStringLiteral("unshareModal"));
    modal->setTitle(QStringLiteral("Stop sharing my contact?"));
    modal->setContent(plainLabel(QStringLiteral("Your card leaves this trip’s address book. Copies anyone already "
                                                "saved to their phone can’t be recalled."),
                                 QStringLiteral("unshareText")));
    modal->addAction(QStringLiteral("Keep sharing"), false)->setObjectName(QStringLiteral("keepSharingButton"));
    modal->addAction(QStringLiteral("Stop sharing"), true, ui::Modal::ActionStyle::Destructive)
        ->setObjectName(QStringLiteral("confirmStopButton"));
    const std::optional<QVariant> answer = co_await modal->run();
    // Closing the dialog without an answer and choosing "Keep sharing" both end here, with nothing
    // sent.
    if (!self || !answer || !answer->toBool()) {
        if (self)
            Q_EMIT self->actionFinished();
        co_return;
    }
    try {
        co_await ctx.api().unshareMyContact(ctx.tripId());
        if (!self)
            co_return;
        // Inside the try, so that a failed reload is reported like a failed request; there is no
        // form to open again, so the two need no separate handling.
        co_await self->reloadListAndTrip();
    } catch (const std::exception &failure) {
        if (self)
            self->showFailure(failure);
    }
    if (self)
        Q_EMIT self->actionFinished();
}

QCoro::Task<> AddressBookScreen::metSheet()
{
    std::vector<QString> labels;
    for (const std::string &key : cardKeys()) {
        if (key == "name")
            labels.push_back(QStringLiteral("Name (required)"));
        else if (key == "phone")
            labels.push_back(QStringLiteral("Phone (required)"));
        else if (key == "context_note")
            labels.push_back(QStringLiteral("Where / how you met them"));
        else
            labels.push_back(capitalised(key));
    }
    const CardDialog dialog{CardKind::Met, QStringLiteral("metContactModal"), QStringLiteral("Add someone you met"),
                            QStringLiteral("Someone you met on the trip — they go into the whole group’s book so "
                                           "everyone knows who they are."),
                            QStringLiteral("Add"), QStringLiteral("addButton")};
    // One empty text per key, as CardForm indexes the values by key.
    const std::vector<QString> blank(cardKeys().size());
    co_await sendCard(dialog, labels, blank);
}

// The entry is taken by value, since the card that offered it may be rebound or destroyed while
// the chooser is open.
QCoro::Task<> AddressBookScreen::entryPhoto(Json entry)
{
    QPointer<AddressBookScreen> self(this);
    const TripContext ctx = m_ctx;
    const engine::ServiceRegistry *services = platform().services;
    try {
        const std::optional<qint64> id = pickInt(entry, {"id"});
        auto *chooser = services ? services->find<platform::ImageChooser>() : nullptr;
        if (!chooser)
            throw std::runtime_error("Choosing images is not available on this device.");
        // Tested before the chooser opens, so nobody picks a picture that has no contact to go to.
        if (!id)
            throw std::runtime_error("This contact has no id to attach a photo to.");
        const QList<platform::ChosenFile> chosen = co_await chooser->chooseImages(self, false);
        if (!self)
            co_return;
        // Choosing nothing is no failure: the action just finishes. Only the first file is used.
        if (!chosen.isEmpty()) {
            const platform::ChosenFile &file = chosen.first();
            QFile in(file.path);
            if (!in.open(QIODevice::ReadOnly))
                throw std::runtime_error(QStringLiteral("Couldn’t read %1.").arg(file.name).toStdString());
            const QByteArray base64 = in.readAll().toBase64();
            co_await ctx.api().setAddressPhoto(ctx.tripId(), *id, base64, file.name);
            if (!self)
                co_return;
            // Reloads the list alone, not the trip as the card changes do.
            co_await self->load();
        }
    } catch (const std::exception &failure) {
        if (self)
            self->showFailure(failure);
    }
    if (self)
        Q_EMIT self->actionFinished();
}

// Fetches the entry's vCard and tries the phone's contacts first. If the contact was not saved
// there, it falls back to sharing the vCard as a file.
QCoro::Task<> AddressBookScreen::saveToPhone(Json entry)
{
    QPointer<AddressBookScreen> self(this);
    const TripContext ctx = m_ctx;
    const engine::AppContext &host = platform();
    try {
        const std::optional<qint64> id = pickInt(entry, {"id"});
        if (!id)
            throw std::runtime_error("the entry has no id");
        const QByteArray vcard = co_await ctx.api().addressVCard(ctx.tripId(), *id);
        if (!self)
            co_return;
        const QString tripName = ctx.trip().name();
        // Stays empty without a messenger, so both flags read false and the share sheet is used.
        engine::ValueMap answer;
        if (host.messenger)
            answer = co_await DeviceServices::saveContactToTripGroup(*host.messenger, QString::fromUtf8(vcard), tripName);
        if (!self)
            co_return;
        // The group flag counts only together with this one. Saved with the group names the group,
        // saved without it says so, and not saved goes on to sharing whatever the group flag
        // holds.
        const bool saved = mapFlag(answer, "saved");
        if (saved && mapFlag(answer, "groupApplied")) {
            self->snack(QStringLiteral("Saved to your Contacts in the “") + tripName + QStringLiteral("” group."));
        } else if (saved) {
            self->snack(QStringLiteral("Saved to your Contacts — the trip group could not be applied on this device."));
        } else {
            auto *files = host.services ? host.services->find<platform::PrivateTempFiles>() : nullptr;
            // This local is the platform's service and hides the screen's shareSheet() method
            // within the block.
            auto *shareSheet = host.services ? host.services->find<platform::ShareSheet>() : nullptr;
            if (!files || !shareSheet)
                throw std::runtime_error("sharing files is not available on this device");
            // The id makes the file name, so entry 42 is written as "contact-42.vcf".
            const platform::TempFileResult written
                = files->writeFile(QStringLiteral("contact-") + QString::number(*id) + u".vcf", vcard);
            if (!written.ok())
                throw std::runtime_error(written.error.toStdString());
            platform::ShareRequest request;
            request.text = QStringLiteral("Add this contact. (Shared this way, it won’t be filed in the “") + tripName
                + QStringLiteral("” Contacts group automatically.)");
            request.files = QStringList{written.path};
            co_await shareSheet->share(self, std::move(request));
        }
    } catch (const std::exception &failure) {
        if (self)
            self->showFailure(failure);
    }
    if (self)
        Q_EMIT self->actionFinished();
}
