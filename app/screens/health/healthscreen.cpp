/*
 * Shows the trip's members and the user's own contacts, medications and profile, and edits the
 * last three. m_reply holds the server's last answer and feeds the contact and medication lists,
 * while the members come from the trip context. A change goes to the server first, and after
 * success load() fetches everything again, so the screen shows what the server stored. Contacts
 * and medications share one dialog loop, entrySheet(), and one list builder, makeList(). The
 * profile boxes are built from a table and reached by index. After a wait, the coroutines check
 * that the screen is still mounted before using it.
 */
#include "app/screens/health/healthscreen.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/recordrows.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/health/emergencysheetscreen.h"
#include "app/screens/health/healthcard.h"
#include "app/screens/health/healthrow.h"
#include "app/screens/health/healthtext.h"
#include "app/screens/health/medicalidscreen.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/trip/graphloader.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/imagechooser.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both are written as alpha, red, green, blue with full alpha. showMedication() takes amber for a
// private entry and teal for the others.
constexpr QRgb kPrivateAmber = 0xFFF59E0B;
constexpr QRgb kMedicationTeal = 0xFF14B8A6;

// Without a record the box stays blank, as for a new entry. With one, a key that yields no text
// gives an empty box.
ui::TextField *dialogField(const QString &label, const QString &objectName, const std::optional<Json> &record,
                           std::string_view key)
{
    auto *field = new ui::TextField(label);
    field->setObjectName(objectName);
    if (record)
        field->setText(health::valueText(*record, key).value_or(QString()));
    return field;
}

// A box holding just spaces gives an empty string, not null, so saving a cleared box sends an
// empty value under its key.
Json trimmedText(const ui::TextField *field)
{
    return Json(field->text().trimmed().toStdString());
}

// Gives an entry dialog its buttons: Delete (only for an entry that already exists), Cancel, Save.
template <typename OnDelete>
void addEntryButtons(ui::Modal *modal, bool canDelete, const QObject *context, OnDelete onDelete)
{
    // Delete is a plain button: pressing it doesn't end the dialog by itself. The handler has to
    // finish the modal once the deletion has succeeded, so a refused deletion can leave it open.
    if (canDelete) {
        auto *remove = modal->addButton(QStringLiteral("Delete"), ui::Modal::ActionStyle::Destructive);
        remove->setObjectName(QStringLiteral("deleteButton"));
        // The context object bounds the connection: once the screen is destroyed, the handler is
        // no longer called.
        QObject::connect(remove, &QPushButton::clicked, context, std::move(onDelete));
    }
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    modal->addAction(QStringLiteral("Save"), QStringLiteral("save"), ui::Modal::ActionStyle::Filled)
        ->setObjectName(QStringLiteral("saveButton"));
}

} // namespace

QWidget *createHealthScreen(const TripContext &context)
{
    return new HealthScreen(context);
}

// The table ties a server key to a label and a height in lines. A field's position here is also
// its index in m_boxes, so building, filling and saving all follow this order. One line makes a
// line edit, more make a multi-line box.
const std::array<HealthScreen::ProfileField, HealthScreen::kFieldCount> &HealthScreen::profileFields()
{
    static const std::array<ProfileField, kFieldCount> fields {{
        {"allergies", "Allergies", 2},
        {"health_history", "Health history", 3},
        {"doctor_name", "Primary doctor", 1},
        {"doctor_phone", "Doctor phone", 1},
        {"insurance_provider", "Insurance provider", 1},
        {"insurance_member_id", "Insurance member ID", 1},
        {"insurance_group", "Insurance group", 1},
    }};
    return fields;
}

HealthScreen::HealthScreen(const TripContext &context, QWidget *parent) : ui::Page(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("HealthScreen"));
    setTitle(QStringLiteral("Health"));
    setTitleBottom(tripHomeBarBottom());

    auto *column = new ui::ScrollColumn;
    column->setObjectName(QStringLiteral("healthList"));
    column->setPadding(16);
    column->setSpacing(12);
    // The column goes into the page before it is filled: a filled column put in later would be
    // styled again through all it holds, once for each widget it goes into.
    m_loader = new GraphLoader(column);
    m_loader->setObjectName(QStringLiteral("healthLoader"));
    setBody(m_loader);

    column->addWidget(plainLabel(QStringLiteral("Your emergency profile. In an emergency, anyone on this trip can open your sheet "
                                           "here and hand it to paramedics — except medications you mark Private, which only "
                                           "you can ever see."),
                            QStringLiteral("healthIntro"), "secondary"));

    // Builds a list and puts it in the column at the current place, so the order of these calls is
    // the order on the screen.
    auto section = [this, column](RecordList &list, const QString &objectName, const QString &cardName,
                                  const QString &rowName, RowShower shower, RowOpener opener) {
        makeList(list, objectName, cardName, rowName, shower, opener);
        column->addWidget(list.list);
    };

    column->addWidget(plainLabel(QStringLiteral("Emergency sheets on this trip"), QStringLiteral("membersHeading"), "heading"));
    section(m_members, QStringLiteral("memberCards"), QStringLiteral("memberCard"), QStringLiteral("memberRow"),
            &HealthScreen::showMember, &HealthScreen::openMember);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("My emergency contacts"), QStringLiteral("contactsHeading"), "heading"));
    section(m_contacts, QStringLiteral("contactCards"), QStringLiteral("contactCard"), QStringLiteral("contactRow"),
            &HealthScreen::showContact, &HealthScreen::openContact);
    auto *addContact = ui::outlinedButton(QStringLiteral("Add emergency contact"), QStringLiteral("add"));
    addContact->setObjectName(QStringLiteral("addContactButton"));
    // No record means a new entry: the dialog opens blank, with the "Add" title and no Delete
    // button.
    connect(addContact, &QPushButton::clicked, this, [this] { entrySheet(contactKind(), std::nullopt); });
    column->addWidget(addContact, Qt::AlignLeft);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("My medications"), QStringLiteral("medicationsHeading"), "heading"));
    column->addWidget(plainLabel(QStringLiteral("Medications also join your Master Inventory so they get packed for every trip."),
                            QStringLiteral("medicationsNote"), "secondary"));
    section(m_medications, QStringLiteral("medicationCards"), QStringLiteral("medicationCard"),
            QStringLiteral("medicationRow"), &HealthScreen::showMedication, &HealthScreen::openMedication);
    auto *addMedication = ui::outlinedButton(QStringLiteral("Add medication"), QStringLiteral("add"));
    addMedication->setObjectName(QStringLiteral("addMedicationButton"));
    connect(addMedication, &QPushButton::clicked, this, [this] { entrySheet(medicationKind(), std::nullopt); });
    column->addWidget(addMedication, Qt::AlignLeft);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("My details"), QStringLiteral("detailsHeading"), "heading"));
    // Making the boxes also fills m_boxes, which load() writes to, so this has to come before the
    // load at the end.
    for (int i = 0; i < kFieldCount; ++i)
        column->addWidget(field(i));

    m_cardButton = ui::outlinedButton(QStringLiteral("Add insurance card photo"), QStringLiteral("badge"));
    m_cardButton->setObjectName(QStringLiteral("insuranceCardButton"));
    connect(m_cardButton, &QPushButton::clicked, this, [this] { uploadCard(); });
    column->addWidget(m_cardButton);

    m_saveButton = ui::filledButton(QStringLiteral("Save my details"));
    m_saveButton->setObjectName(QStringLiteral("saveDetailsButton"));
    // Off until an edit: setDirty() switches it on at the first change and off again after a
    // successful load.
    m_saveButton->setEnabled(false);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveProfile(); });
    column->addWidget(m_saveButton);

    column->addSpacing(8);
    auto *medicalId = new ui::Card;
    medicalId->setObjectName(QStringLiteral("medicalIdCard"));
    QColor tint = QColor::fromRgba(theme::primary);
    // An alpha of 28 out of 255 is about 11 percent, a faint wash of the primary colour behind the
    // row.
    tint.setAlpha(28);
    medicalId->setColor(tint);
    auto *medicalIdRow = new HealthRow(QStringLiteral("phone_iphone"), QColor::fromRgba(theme::primary),
                                       QStringLiteral("Set up Medical ID on this phone"),
                                       QStringLiteral("Mirror this info into Apple’s Medical ID so it can be reached from your "
                                                      "locked phone. One-time, by hand — no app can do it for you."),
                                       QStringLiteral("chevron_right"));
    medicalIdRow->setObjectName(QStringLiteral("medicalIdRow"));
    connect(medicalIdRow, &HealthRow::clicked, this, [this] { openMedicalId(); });
    medicalId->addWidget(medicalIdRow);
    column->addWidget(medicalId);
    column->addStretch();

    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    // The handler returns the load's task, so whoever calls it can wait until the load has ended.
    setRefreshHandler([this]() -> QCoro::Task<> { return load(); });

    // The member cards follow the hub's reloads of the trip.
    if (TripGraphSource *source = m_ctx.source())
        connect(source, &TripGraphSource::graphReplaced, this, &HealthScreen::redrawMembers);

    // Shows the starting state, with the members the trip context already holds, before the
    // request goes out. It reads the lists and the card button, so they must exist by now.
    redraw();
    load();
}

// Makes the widget for one profile field and stores its inner editor in m_boxes at the same index.
// What is returned is the outer widget, with its label, for the column.
QWidget *HealthScreen::field(int index)
{
    const ProfileField &spec = profileFields()[size_t(index)];
    const QString key = QString::fromLatin1(spec.key);
    if (spec.lines == 1) {
        auto *box = new ui::TextField(QString::fromLatin1(spec.label));
        box->setObjectName(QStringLiteral("fieldBox_") + key);
        // The outer box and the editor inside it get separate names: for "allergies" the pattern
        // gives fieldBox_allergies and field_allergies.
        box->lineEdit()->setObjectName(QStringLiteral("field_") + key);
        m_boxes[size_t(index)] = box->lineEdit();
        // load() also changes the text, and m_filling tells its changes from the user's. Without
        // this test a load would mark the profile as edited.
        connect(box, &ui::TextField::textChanged, this, [this] {
            if (!m_filling)
                setDirty(true);
        });
        return box;
    }
    auto *wrapper = new QWidget;
    wrapper->setObjectName(QStringLiteral("fieldBox_") + key);
    auto *layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = plainLabel(QString::fromLatin1(spec.label), QStringLiteral("fieldLabel_") + key, "secondary");
    layout->addWidget(label);
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("field_") + key);
    // Tab moves on to the next field instead of typing a tab character into the text.
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(QString::fromLatin1(spec.label));
    // The height is the lines plus margins and frame on both sides, and 4 spare pixels. With a
    // line spacing of 16, a margin of 4, a frame of 1 and 3 lines: 48 + 8 + 2 + 4 = 62.
    const int lineHeight = QFontMetrics(edit->font()).lineSpacing();
    edit->setFixedHeight(lineHeight * spec.lines + 2 * int(edit->document()->documentMargin()) + 2 * edit->frameWidth() + 4);
    label->setBuddy(edit);
    layout->addWidget(edit);
    m_boxes[size_t(index)] = edit;
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            setDirty(true);
    });
    return wrapper;
}

// m_boxes holds plain widgets of two kinds, so the cast finds out which one this is. A widget of
// neither kind, or a null one, gives an empty string.
QString HealthScreen::boxText(int index) const
{
    QWidget *box = m_boxes[size_t(index)];
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(box))
        return edit->toPlainText();
    return QString();
}

// Setting a different text makes the editor emit textChanged, so a caller that isn't acting for
// the user must set m_filling first.
void HealthScreen::setBoxText(int index, const QString &text)
{
    QWidget *box = m_boxes[size_t(index)];
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->setText(text);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(box))
        edit->setPlainText(text);
}

// Before the first successful load there is no reply; an empty object stands in, so callers need
// no test of their own.
Json HealthScreen::profile() const
{
    return health::mapOf(m_reply.value_or(Json::object()), "profile");
}

// Gives an empty list before the first load and when the reply has no "contacts", so the list on
// the screen is simply empty.
std::vector<Json> HealthScreen::contacts() const
{
    return m_reply && m_reply->is_object() && m_reply->contains("contacts") ? asMapList((*m_reply)["contacts"])
                                                                               : std::vector<Json>();
}

std::vector<Json> HealthScreen::medications() const
{
    return m_reply && m_reply->is_object() && m_reply->contains("medications") ? asMapList((*m_reply)["medications"])
                                                                                  : std::vector<Json>();
}

// Fetches the user's health data, fills the profile boxes and redraws. The reply goes into a local
// first and reaches the members only after the screen has been checked, so a failed request leaves
// the boxes, the unsaved edits and the last good reply as they were.
QCoro::Task<> HealthScreen::load()
{
    QPointer<HealthScreen> self(this);
    const TripContext ctx = m_ctx;
    Json reply;
    try {
        reply = co_await ctx.api().myHealth();
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loading = false;
        m_error = failureMessage(failure);
        redraw();
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // Every successful load puts the stored values back, replacing edits not yet saved.
    const Json stored = health::mapOf(reply, "profile");
    // Set around the loop, since writing a box fires the same signal as typing. It must be cleared
    // again straight after, or later typing would not enable Save.
    m_filling = true;
    // All the boxes are written, including those whose key has no value: these become empty rather
    // than keeping an older text.
    for (int i = 0; i < kFieldCount; ++i)
        setBoxText(i, health::valueText(stored, profileFields()[size_t(i)].key).value_or(QString()));
    m_filling = false;
    m_reply = std::move(reply);
    m_loading = false;
    m_error.reset();
    // The boxes now match the stored values, so there is nothing to save.
    setDirty(false);
    redraw();
}

// The flag and the Save button change together here; setting the flag elsewhere would let them
// drift apart.
void HealthScreen::setDirty(bool dirty)
{
    m_dirty = dirty;
    m_saveButton->setEnabled(dirty);
}

// Brings the loader, the three lists and the card button in line with the current state. Waiting
// and error are shown just while no reply has arrived: once one is held, a later load or its
// failure leaves the content in view.
void HealthScreen::redraw()
{
    m_loader->setState(m_loading && !m_reply, m_reply ? std::nullopt : m_error);
    redrawMembers();
    redrawContacts();
    redrawMedications();
    m_cardButton->setText(health::isTrue(profile(), "has_insurance_card") ? QStringLiteral("Replace insurance card photo")
                                                                          : QStringLiteral("Add insurance card photo"));
}

// Sets up a list whose cards are made when needed and reused on scrolling. The shower fills a row
// from a record and the opener acts on a press; both are member functions, so one builder serves
// members, contacts and medications. The RecordList must stay at the same address for as long as
// the list lives, because the functions made here refer to its records.
void HealthScreen::makeList(RecordList &list, const QString &objectName, const QString &cardName, const QString &rowName,
                            RowShower shower, RowOpener opener)
{
    list.model = new ui::RecordListModel(this);
    list.list = new ui::LongList;
    list.list->setObjectName(objectName);
    list.list->setFitsContent(true);
    list.list->setPadding(0);
    list.list->setSpacing(8);
    // A reference, not a copy: showRecords() replaces the contents later, and the functions below
    // have to see the new records.
    const std::vector<Json> &records = list.records;
    ui::LongList *shownIn = list.list;
    // One function shows a record, in a card made for it or in one given it as the list scrolls,
    // so that the two never differ.
    auto show = [this, &records, shower](HealthCard *card, const QModelIndex &index) {
        const size_t row = size_t(index.row());
        if (row >= records.size())
            return false;
        card->setRecord(records[row]);
        (this->*shower)(card->row(), records[row]);
        return true;
    };
    // Makes a new card and gives it its record. A row without a record yields null, and the
    // unfinished card is deleted rather than left in the list.
    list.list->setRowFactory([this, shownIn, show, cardName, rowName, opener](const QModelIndex &index) -> QWidget * {
        // Made inside the list it shows in, so that it is not moved and styled again once filled.
        auto *card = new HealthCard(cardName, rowName, shownIn->widget());
        // As wide as the list shows it: showing it lays its column out at the width it has, and a
        // card at a widget's first size would wrap its texts at every word first.
        card->resize(shownIn->viewport()->width(), card->height());
        // The record is read at the time of the press, not captured when the card is made: the
        // card may have been given another record by then, and the press must open the one it
        // shows.
        connect(card->row(), &HealthRow::clicked, this, [this, card, opener] { (this->*opener)(card->record()); });
        if (show(card, index))
            return card;
        delete card;
        return nullptr;
    });
    // The plain cast relies on the factory above, which makes no row widget other than a
    // HealthCard.
    list.list->setRowBinder([show](QWidget *row, const QModelIndex &index) {
        return show(static_cast<HealthCard *>(row), index);
    });
    list.list->setModel(list.model);
    // Return on the current row presses it.
    ui::LongList *shown = list.list;
    // A row may have no card at the moment; the cast then gives null and the key press does
    // nothing. Going through activate() makes the key do the same as a click.
    connect(shown, &ui::LongList::rowActivated, this, [shown](int row) {
        if (auto *card = qobject_cast<HealthCard *>(shown->rowWidget(row)))
            card->row()->activate();
    });
}

// The records are replaced before the model hears of the new rows, because filling a card looks up
// its row in list.records. The other way round, a card could be filled from the old records.
void HealthScreen::showRecords(RecordList &list, std::vector<Json> records)
{
    list.records = std::move(records);
    list.model->setRows(recordRows(list.records));
}

// A function of its own because the trip can be reloaded without a health reply; it reads the
// members afresh from the context.
void HealthScreen::redrawMembers()
{
    showRecords(m_members, m_ctx.members());
}

void HealthScreen::redrawContacts()
{
    showRecords(m_contacts, contacts());
}

void HealthScreen::redrawMedications()
{
    showRecords(m_medications, medications());
}

// Fills a row with a member's name and a hint on what a press does. The row of the signed-in user
// gets "That’s you" instead, but opens a sheet like the others.
void HealthScreen::showMember(HealthRow *row, const Json &member) const
{
    const std::optional<AppUser> &me = m_ctx.session().user();
    const std::optional<qint64> userId = pickInt(member, {"user_id", "userId", "id"});
    // Needs a signed-in user with an id. A member without an id compares unequal to it, so two
    // missing ids don't count as a match.
    const bool isMe = me && me->id && userId == *me->id;
    row->setContent(QStringLiteral("medical_information"), QColor::fromRgba(theme::primary),
                    pickStr(member, {"display_name", "displayName"}).value_or(QStringLiteral("Member")),
                    isMe ? QStringLiteral("That’s you") : QStringLiteral("Tap to open their emergency sheet"),
                    QStringLiteral("chevron_right"));
}

void HealthScreen::showContact(HealthRow *row, const Json &contact) const
{
    row->setContent(QStringLiteral("contact_phone"), QColor(), health::valueText(contact, "name").value_or(QString()),
                    health::joinedParts(contact, {"relation", "phone"}), QStringLiteral("edit"));
}

// Builds the subtitle from the dose and schedule, the private note if it applies, and the
// inventory note. A private entry with just the dose "5 mg" reads "5 mg · Private — only you · In
// Master Inventory"; one with neither detail that isn't private reads "In Master Inventory".
void HealthScreen::showMedication(HealthRow *row, const Json &medication) const
{
    const bool hidden = health::isPrivate(medication);
    QString subtitle = health::joinedParts(medication, {"dose", "schedule"});
    // Puts the separator only between parts, so a subtitle without dose and schedule doesn't begin
    // with a dot.
    auto append = [&subtitle](const QString &part) {
        subtitle += (subtitle.isEmpty() ? QString() : QStringLiteral(" · ")) + part;
    };
    if (hidden)
        append(QStringLiteral("Private — only you"));
    append(QStringLiteral("In Master Inventory"));
    row->setContent(hidden ? QStringLiteral("lock") : QStringLiteral("medication"),
                    QColor::fromRgba(hidden ? kPrivateAmber : kMedicationTeal),
                    health::valueText(medication, "name").value_or(QString()), subtitle, QStringLiteral("edit"));
}

// The reference belongs to the card, which can be given another record while the sheet is open.
// openMemberSheet() takes the member by value, so the coroutine works on its own copy;
// entrySheet() does the same for the two below.
void HealthScreen::openMember(const Json &member)
{
    openMemberSheet(member);
}

void HealthScreen::openContact(const Json &contact)
{
    entrySheet(contactKind(), contact);
}

void HealthScreen::openMedication(const Json &medication)
{
    entrySheet(medicationKind(), medication);
}

// Sends all the profile fields, not just the changed ones, trimmed and with empty strings for
// blank boxes. A failed save shows the error and returns before the reload, so the typed text
// stays in the boxes and Save stays enabled.
QCoro::Task<> HealthScreen::saveProfile()
{
    QPointer<HealthScreen> self(this);
    Json body = Json::object();
    // The texts are collected before the first wait, so what is sent is what the boxes held when
    // Save was pressed.
    for (int i = 0; i < kFieldCount; ++i)
        body[profileFields()[size_t(i)].key] = boxText(i).trimmed().toStdString();
    const TripContext ctx = m_ctx;
    try {
        co_await ctx.api().saveHealthProfile(std::move(body));
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(this, failure);
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // The boxes are filled from the server again before the message appears, and this second wait
    // is why the screen is checked once more.
    co_await load();
    if (self && ui::Navigator::isMounted(self))
        showInfo(this, QStringLiteral("Health profile saved"));
}

// Lets the user choose an image, sends it as base64 and reloads, after which redraw() can change
// the button from "Add" to "Replace".
QCoro::Task<> HealthScreen::uploadCard()
{
    QPointer<HealthScreen> self(this);
    const engine::AppContext *platform = m_ctx.session().platform();
    // The platform, its services and the chooser itself may each be missing; all three cases end
    // in the same message.
    platform::ImageChooser *chooser =
        platform && platform->services ? platform->services->find<platform::ImageChooser>() : nullptr;
    if (!chooser) {
        showError(this, QStringLiteral("Choosing images is not available on this device."));
        co_return;
    }
    const QList<platform::ChosenFile> chosen = co_await chooser->chooseImages(this, false);
    // An empty choice means that nothing was picked, which ends the action without a message.
    if (!self || !ui::Navigator::isMounted(self) || chosen.isEmpty())
        co_return;
    const platform::ChosenFile file = chosen.first();
    QFile source(file.path);
    if (!source.open(QIODevice::ReadOnly)) {
        showError(this, QStringLiteral("Couldn’t read ") + file.name + u'.');
        co_return;
    }
    // The file is read whole and closed before the upload starts, so it isn't held open while the
    // request runs. Base64 makes four characters out of three bytes, so 3 MB becomes about 4 MB.
    const QByteArray base64 = source.readAll().toBase64();
    source.close();
    const TripContext ctx = m_ctx;
    try {
        co_await ctx.api().uploadInsuranceCard(base64, file.name);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    if (self && ui::Navigator::isMounted(self))
        co_await load();
}

// Describes the medication dialog for entrySheet(). It is static because entrySheet() keeps a
// reference to it across its waits; a temporary would be gone by then. The name has to stay the
// first field, since the check for a blank entry reads the first box.
const HealthScreen::EntryKind &HealthScreen::medicationKind()
{
    static const EntryKind kind{
        true,
        QStringLiteral("medicationDialog"),
        QStringLiteral("Add medication"),
        QStringLiteral("Edit medication"),
        {{"name", QStringLiteral("Medication"), QStringLiteral("medNameField"), Qt::ImhNone},
         {"dose", QStringLiteral("Dose (e.g. 5 mg)"), QStringLiteral("medDoseField"), Qt::ImhNone},
         {"schedule", QStringLiteral("How often (e.g. Daily, morning)"), QStringLiteral("medScheduleField"), Qt::ImhNone},
         {"notes", QStringLiteral("Notes"), QStringLiteral("medNotesField"), Qt::ImhNone}}};
    return kind;
}

// Describes the contact dialog under the same rules as medicationKind(): static, with the name
// first.
const HealthScreen::EntryKind &HealthScreen::contactKind()
{
    static const EntryKind kind{
        false,
        QStringLiteral("contactDialog"),
        QStringLiteral("Add emergency contact"),
        QStringLiteral("Edit contact"),
        {{"name", QStringLiteral("Name"), QStringLiteral("contactNameField"), Qt::ImhNone},
         {"relation", QStringLiteral("Relation"), QStringLiteral("contactRelationField"), Qt::ImhNone},
         {"phone", QStringLiteral("Phone"), QStringLiteral("contactPhoneField"), Qt::ImhDialableCharactersOnly}}};
    return kind;
}

// Runs the dialog for adding an entry, or for changing the existing one if it is given, and saves
// the result. A refused save leads to another round with the typed values; success, dismissal,
// deletion or a blank name ends it.
QCoro::Task<> HealthScreen::entrySheet(const EntryKind &kind, std::optional<Json> existing)
{
    QPointer<HealthScreen> self(this);
    const std::optional<qint64> id = existing ? pickInt(*existing, {"id"}) : std::nullopt;
    // What the boxes start with: the record, and after a refused save what was typed.
    std::optional<Json> shown = existing;
    // A round builds a new dialog. The retry is a loop because C++ doesn't allow co_await inside a
    // catch block, so the dialog can't be run again from there.
    while (true) {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // Holds the boxes in the order of kind.fields; the same index is used below to pair a box
        // with its key.
        std::vector<ui::TextField *> boxes;
        for (const EntryField &field : kind.fields) {
            auto *box = dialogField(field.label, field.objectName, shown, field.key);
            if (field.hints != Qt::ImhNone)
                box->setInputHints(field.hints);
            layout->addWidget(box);
            boxes.push_back(box);
        }
        // Stays null for a contact, and that is what later keeps "is_private" out of its body.
        ui::SwitchRow *hidden = nullptr;
        if (kind.medication) {
            hidden = new ui::SwitchRow(QStringLiteral("Private"),
                                       QStringLiteral("Only you can see a private medication — it stays off your "
                                                      "emergency sheet and out of every shared card."));
            hidden->setObjectName(QStringLiteral("medPrivateSwitch"));
            // After a refused save this reads the switch back from the body just sent, so the
            // choice survives along with the texts.
            hidden->setChecked(shown && health::isPrivate(*shown));
            layout->addWidget(hidden);
        }

        auto *modal = new ui::Modal(this);
        modal->setObjectName(kind.objectName);
        // Title and Delete button follow existing, not shown: after a refused add, shown is filled
        // although there is still no stored entry.
        modal->setTitle(existing ? kind.editTitle : kind.addTitle);
        modal->setContent(content);
        // The Delete handler can still be waiting on its request when the dialog is gone; the
        // guarded pointer then turns null instead of dangling.
        const QPointer<ui::Modal> guard(modal);
        const bool medication = kind.medication;
        addEntryButtons(modal, existing.has_value(), this,
                        [this, guard, id, medication] { deleteFromDialog(guard, medication, id.value_or(0)); });
        const std::optional<QVariant> answer = co_await modal->run();
        // No answer means the dialog was dismissed, so nothing is sent and nothing reloaded.
        if (!answer || !self || !ui::Navigator::isMounted(self))
            co_return;
        // The answer given by deleteFromDialog() after the server has removed the entry. Just the
        // reload is left to do.
        if (answer->toString() == u"deleted") {
            co_await load();
            co_return;
        }
        // An entry needs a name. When it is blank after trimming, the function ends here without a
        // request.
        if (boxes.front()->text().trimmed().isEmpty())
            co_return;
        // Made outside the try block, so that the catch block can still reach it.
        Json body = Json::object();
        for (size_t i = 0; i < kind.fields.size(); ++i)
            body[kind.fields[i].key] = trimmedText(boxes[i]);
        if (hidden)
            body["is_private"] = hidden->isChecked();
        const TripContext ctx = m_ctx;
        try {
            // The body is passed without being moved, because the catch block needs it whole to
            // fill the next dialog. The flag picks medication or contact, and existing picks
            // update or add.
            if (kind.medication && existing)
                co_await ctx.api().updateMedication(id.value_or(0), body);
            else if (kind.medication)
                co_await ctx.api().addMedication(body);
            else if (existing)
                co_await ctx.api().updateHealthContact(id.value_or(0), body);
            else
                co_await ctx.api().addHealthContact(body);
            break;
        } catch (const std::exception &failure) {
            if (!self || !ui::Navigator::isMounted(self))
                co_return;
            // Shown, and the dialog opens again with what was typed.
            showError(self, failure);
            // The body uses the same keys as a stored record, so it can fill the boxes like one.
            // It has no id, but id was taken from existing before the loop, so a retry still
            // updates the same entry.
            shown = std::move(body);
        }
    }
    // Reached by the break after a successful save; the lists take up the change from the new
    // reply.
    if (self && ui::Navigator::isMounted(self))
        co_await load();
}

// Runs from the Delete button while entrySheet() is still waiting for the dialog. The pointer to
// the modal is guarded and the id is a copy, so both can be used after the request whatever has
// happened to the dialog.
QCoro::Task<> HealthScreen::deleteFromDialog(QPointer<ui::Modal> modal, bool medication, qint64 id)
{
    QPointer<HealthScreen> self(this);
    const TripContext ctx = m_ctx;
    try {
        if (medication)
            co_await ctx.api().deleteMedication(id);
        else
            co_await ctx.api().deleteHealthContact(id);
    } catch (const std::exception &failure) {
        // The dialog stays open with what was typed.
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    // Finishing the modal wakes entrySheet(), which does the reload. Returning here keeps the same
    // deletion from loading the data twice.
    if (modal) {
        modal->finish(QStringLiteral("deleted"));
        co_return;
    }
    // The dialog was closed while the request ran: the screen still shows the deletion.
    if (self && ui::Navigator::isMounted(self))
        co_await load();
}

// Opens the sheet of one member on top of this screen. The id is looked up under the same keys as
// in showMember(); a member without one can't be asked for, so the press does nothing.
QCoro::Task<> HealthScreen::openMemberSheet(Json member)
{
    const std::optional<qint64> userId = pickInt(member, {"user_id", "userId", "id"});
    if (!userId)
        co_return;
    const QString name = pickStr(member, {"display_name", "displayName"}).value_or(QStringLiteral("Member"));
    // Navigator::of() may find none for this screen, and then no sheet is made.
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        co_await navigator->push(new EmergencySheetScreen(m_ctx, *userId, name), QStringLiteral("emergencySheet"));
}

// Hands over the reply already held instead of fetching it again. It may still be empty if no load
// has succeeded, so MedicalIdScreen is given the optional itself.
QCoro::Task<> HealthScreen::openMedicalId()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        co_await navigator->push(new MedicalIdScreen(m_reply, m_ctx.session().platform()), QStringLiteral("medicalId"));
}
