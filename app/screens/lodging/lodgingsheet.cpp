/*
 * Edits one stay in a form and turns the form into the JSON body that is saved. Type, stop, dates
 * and sharing live in members, while the text boxes hold their own text until body() reads it.
 * Changes to the type, stop or dates go through a setter that updates the member and calls redraw,
 * which copies the members back to the widgets. An import writes to the text boxes and the dates
 * and ends in the same redraw. showLodgingSheet wires the form to runEntrySheet, which asks for
 * the draft and body once Save has closed the sheet.
 */
#include "app/screens/lodging/lodgingsheet.h"

#include "app/core/dates.h"
#include "app/core/triplocation.h"
#include "app/screens/legsstays/entryattachments.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/legsstays/entrysheet.h"
#include "app/screens/shared/datetimeboxes.h"
#include "app/screens/shared/sectionheading.h"
#include "app/screens/shared/shareoverridepicker.h"
#include "app/theme.h"
#include "platform/ui/textfield.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

// Each pair holds the stored value and the label shown for it. The order here is the order in the
// type box, and isKnownType accepts exactly these stored values.
const std::array<std::pair<const char *, const char *>, 5> kTypes{{
    {"rental", "Short-term rental"},
    {"hotel", "Hotel"},
    {"family", "Staying with family"},
    {"friends", "Staying with friends"},
    {"other", "Other"},
}};

bool isKnownType(const QString &type)
{
    for (const auto &entry : kTypes) {
        if (type == QLatin1String(entry.first))
            return true;
    }
    return false;
}

// Gives an explicit JSON null for a missing value, so the key still appears in the body.
Json textOrNull(const std::optional<QString> &value)
{
    return value ? toJson(*value) : Json();
}

// A stop is labelled by its name, then by its place, and by the plain word "Stop" when it has
// neither.
QString stopLabel(const Json &stop)
{
    if (auto name = pickStr(stop, {"name"}))
        return *name;
    return pickStr(stop, {"place"}).value_or(QStringLiteral("Stop"));
}

} // namespace

QCoro::Task<> showLodgingSheet(QWidget *context, TripContext trip, std::optional<Json> existing)
{
    auto *sheet = new LodgingSheet(trip, existing);
    // The closure below may be called when the sheet is already destroyed; the guard then makes it
    // return no request instead of touching freed memory.
    QPointer<LodgingSheet> guard(sheet);
    // NOTE: built before the co_await: GCC 12 mishandles a lambda written inside one.
    EntrySaveRequest request = [guard]() -> std::optional<std::pair<EntryDraft, Json>> {
        if (!guard || !guard->canSave())
            return std::nullopt;
        // Draft and body are both taken here, in one go, as values that no longer depend on the
        // sheet.
        return std::make_pair(guard->attachments()->draft(), guard->body());
    };
    co_await runEntrySheet(context, sheet, trip, std::move(request));
}

// Sets the state members first, then builds the boxes from top to bottom in the order they appear,
// and fills the state-driven ones with a single redraw at the end. The dates given in the
// initializer list are only a start and are replaced below.
LodgingSheet::LodgingSheet(const TripContext &trip, const std::optional<Json> &existing, QWidget *parent)
    : QWidget(parent)
    , m_trip(trip)
    , m_existing(existing.has_value())
    , m_dates(std::nullopt, std::nullopt, false)
{
    setObjectName(QStringLiteral("lodgingSheet"));
    // A new stay reads from an empty object, so the lookups below find nothing and their boxes
    // start blank without a separate path.
    const Json record = existing.value_or(Json::object());

    // A missing type becomes "hotel", but an unrecognised one becomes "other": a stored "cabin" is
    // shown as Other, and body() then sends "other".
    const std::optional<QString> type = pickStr(record, {"lodging_type", "lodgingType"});
    if (!type)
        m_type = QStringLiteral("hotel");
    else
        m_type = isKnownType(*type) ? *type : QStringLiteral("other");
    if (m_existing) {
        m_stop = pickInt(record, {"location_id", "locationId"});
        m_shareOverride = pickStr(record, {"share_override", "shareOverride"});
    }
    const auto checkIn = pickStr(record, {"check_in", "checkIn"});
    const auto checkOut = pickStr(record, {"check_out", "checkOut"});
    // An existing stay keeps the dates it was stored with. A new one also passes in the trip's
    // start and end, from which StayDates can work out its starting values.
    if (m_existing) {
        m_dates = StayDates(checkIn, checkOut, true);
    } else {
        const Trip tripRecord = trip.trip();
        m_dates = StayDates::forNewStay(checkIn, checkOut, tripRecord.startDate(), tripRecord.endDate());
    }

    // The layout has to be installed before the first addEntryField or addArea call, since both
    // add to the end of the sheet's layout. The order of the calls is therefore the order on
    // screen.
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);

    auto *title = new QLabel(m_existing ? QStringLiteral("Edit lodging") : QStringLiteral("Add lodging"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    column->addWidget(title);

    // Text boxes get their stored text once, here. redraw leaves them alone, so picking a type or
    // a date does not disturb what has been typed.
    addEntryField(this, m_fields, QStringLiteral("name"), QStringLiteral("Name"), pickStr(record, {"name"}).value_or(QString()));
    setFieldHint(addEntryField(this, m_fields, QStringLiteral("unit_number"), QStringLiteral("Unit number (optional)"),
             pickStr(record, {"unit_number", "unitNumber"}).value_or(QString())), QStringLiteral("e.g. 220"));
    setFieldHint(addEntryField(this, m_fields, QStringLiteral("wifi_name"), QStringLiteral("Wi-Fi name (optional)"),
             pickStr(record, {"wifi_name", "wifiName"}).value_or(QString())), QStringLiteral("Network name"));
    addEntryField(this, m_fields, QStringLiteral("wifi_password"), QStringLiteral("Wi-Fi password (optional)"),
             pickStr(record, {"wifi_password", "wifiPassword"}).value_or(QString()));

    column->addWidget(sectionHeading(QStringLiteral("Type"), this));
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(QStringLiteral("typeBox"));
    for (const auto &[value, label] : kTypes)
        m_typeBox->addItem(QString::fromLatin1(label), QString::fromLatin1(value));
    // `activated` is emitted only when the user picks an item, not by setCurrentIndex, so redraw
    // can set the box without calling the setter again.
    connect(m_typeBox, &QComboBox::activated, this,
            [this](int index) { setLodgingType(m_typeBox->itemData(index).toString()); });
    column->addWidget(m_typeBox);

    // This box is created for each type and merely hidden unless the type is "other", so its text
    // survives switching to another type and back.
    m_customType = addEntryField(this, m_fields, QStringLiteral("custom_type"), QStringLiteral("What kind of stay?"),
                            pickStr(record, {"custom_type", "customType"}).value_or(QString()));
    setFieldHint(m_customType, QStringLiteral("In a car, on a boat…"));
    addEntryField(this, m_fields, QStringLiteral("address"), QStringLiteral("Address"), pickStr(record, {"address"}).value_or(QString()));

    column->addWidget(sectionHeading(QStringLiteral("Location"), this));
    m_stopBox = new QComboBox(this);
    m_stopBox->setObjectName(QStringLiteral("locationBox"));
    // "No location" must stay the first item, because redraw selects index 0 for an unset stop.
    // Its invalid QVariant is what tells it apart from an item with an id.
    m_stopBox->addItem(QStringLiteral("No location"), QVariant());
    for (const TripLocation &stop : trip.derivedLocations())
        m_stopBox->addItem(stopLabel(stop.raw()), pickInt(stop.raw(), {"id"}).value_or(0));
    connect(m_stopBox, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_stopBox->itemData(index);
        // toLongLong on an invalid variant would give 0, which would read as a real id, so
        // validity is tested first.
        setStop(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
    });
    column->addWidget(m_stopBox);

    m_checkInBoxes = new DateTimeBoxes(QStringLiteral("Check-in date & time"), this);
    m_checkInBoxes->setObjectName(QStringLiteral("checkInBoxes"));
    // The new value goes through setCheckIn rather than straight into the member, so StayDates can
    // adjust it and redraw then shows the outcome in both pairs of boxes.
    m_checkInBoxes->setOnChanged([this](std::optional<QString> value) { setCheckIn(std::move(value)); });
    column->addWidget(m_checkInBoxes);
    m_checkOutBoxes = new DateTimeBoxes(QStringLiteral("Check-out date & time"), this);
    m_checkOutBoxes->setObjectName(QStringLiteral("checkOutBoxes"));
    m_checkOutBoxes->setOnChanged([this](std::optional<QString> value) { setCheckOut(std::move(value)); });
    column->addWidget(m_checkOutBoxes);

    addEntryField(this, m_fields, QStringLiteral("confirmation"), QStringLiteral("Confirmation # (optional)"),
             pickStr(record, {"confirmation"}).value_or(QString()));
    addEntryField(this, m_fields, QStringLiteral("door_code"), QStringLiteral("Door / gate code (optional)"),
             pickStr(record, {"door_code", "doorCode"}).value_or(QString()));
    addArea(QStringLiteral("checkout_instructions"), QStringLiteral("Check-out instructions (optional)"),
            pickStr(record, {"checkout_instructions", "checkoutInstructions"}).value_or(QString()), 2);
    addEntryField(this, m_fields, QStringLiteral("host_contact"), QStringLiteral("Host / contact (optional)"),
             pickStr(record, {"host_contact", "hostContact"}).value_or(QString()));
    auto *cost = addEntryField(this, m_fields, QStringLiteral("cost"), QStringLiteral("Cost (optional)"), costBoxText(record));
    cost->setPrefixText(QStringLiteral("$ "));
    // The hint only suggests a keyboard and does not filter what is typed, so the text still has
    // to be checked when Save is pressed and when the body is built.
    cost->setInputHints(Qt::ImhFormattedNumbersOnly);
    addArea(QStringLiteral("comment"), QStringLiteral("Notes (optional)"),
            pickStr(record, {"comment", "notes"}).value_or(QString()), 6)
        ->setStyleSheet(QStringLiteral("color: #1565c0;"));

    auto *share = new ShareOverridePicker(this);
    share->setShareOverride(m_shareOverride);
    // The picker writes straight to the member with no redraw, as no other box depends on the
    // sharing choice.
    share->setOnChanged([this](std::optional<QString> value) { m_shareOverride = std::move(value); });
    column->addWidget(share);

    auto *help = new QLabel(
        QStringLiteral("Booking link: paste it here and it is saved with this stay. If it's a guest-portal link (like "
                       "SuiteOp), tap Import on the saved link and the app reads the portal page and fills in the "
                       "blank fields — address, check-in/out, confirmation, door code, unit number, Wi-Fi name and "
                       "password, check-out instructions and host. Anything already typed here is never overwritten."),
        this);
    help->setObjectName(QStringLiteral("bookingHelp"));
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::muted).name()));
    column->addWidget(help);

    // "stays" is the kind in the server calls, and the footer below must use the same one. The
    // attachments come first because the footer asks them for the entry's id.
    m_attachments = new EntryAttachments(trip, QStringLiteral("stays"), record, this);
    m_attachments->setImportApply([this](const Json &item, const QSet<QString> &applied) { applyImport(item, applied); });
    column->addWidget(m_attachments);

    addEntryFooter(column, this, trip, QStringLiteral("stays"), QStringLiteral("lodging"), *m_attachments, m_existing);

    // Has to come last: redraw uses the type, stop and date widgets without null checks.
    redraw();
}

QPlainTextEdit *LodgingSheet::addArea(const QString &key, const QString &label, const QString &text, int lines)
{
    layout()->addWidget(sectionHeading(label, this));
    auto *area = new QPlainTextEdit(text, this);
    area->setObjectName(key + u"Box");
    // The height covers the wanted text lines plus 20 pixels for the frame and margins: with a
    // line spacing of 16, two lines give 52 pixels. Longer text scrolls.
    area->setFixedHeight(area->fontMetrics().lineSpacing() * lines + 20);
    layout()->addWidget(area);
    m_areas.insert(key, area);
    return area;
}

// Looks among the one-line boxes first and then among the areas. The key must belong to one of
// them, since an unknown key would dereference a null pointer.
QString LodgingSheet::trimmed(const QString &key) const
{
    if (auto *field = m_fields.value(key))
        return field->text().trimmed();
    return m_areas.value(key)->toPlainText().trimmed();
}

void LodgingSheet::setLodgingType(const QString &type)
{
    m_type = type;
    redraw();
}

void LodgingSheet::setStop(std::optional<qint64> stop)
{
    m_stop = stop;
    redraw();
}

void LodgingSheet::setCheckIn(std::optional<QString> value)
{
    // The trip's end date is read at each change, so the rule in StayDates works with the trip as
    // the context gives it now.
    m_dates.setCheckIn(std::move(value), m_trip.trip().endDate());
    redraw();
}

void LodgingSheet::setCheckOut(std::optional<QString> value)
{
    m_dates.setCheckOut(std::move(value));
    redraw();
}

// The name is the only required value. A name of spaces alone counts as empty, because the text is
// trimmed first.
bool LodgingSheet::canSave() const
{
    return !trimmed(QStringLiteral("name")).isEmpty();
}

// Blank texts are left out of the body, while the two dates and the share override are sent as
// null when unset. Keys use the snake_case spelling even though records are read in both
// spellings.
Json LodgingSheet::body() const
{
    Json body = Json::object();
    const auto putText = [&](const char *key) {
        const QString text = trimmed(QString::fromLatin1(key));
        if (!text.isEmpty())
            body[key] = toJson(text);
    };
    // Written without an emptiness check: showLodgingSheet calls body() only after canSave() has
    // found a name.
    body["name"] = toJson(trimmed(QStringLiteral("name")));
    putText("unit_number");
    putText("wifi_name");
    putText("wifi_password");
    body["lodging_type"] = toJson(m_type);
    // Text typed for a custom type stays in its hidden box after another type is chosen, so the
    // type decides whether it is sent.
    if (m_type == QLatin1String("other"))
        putText("custom_type");
    const QString address = trimmed(QStringLiteral("address"));
    if (!address.isEmpty()) {
        // One typed address fills both keys, so `place` always matches the address in the same
        // body.
        body["address"] = toJson(address);
        body["place"] = toJson(address);
    }
    if (m_stop)
        body["location_id"] = *m_stop;
    body["check_in"] = textOrNull(m_dates.checkIn());
    body["check_out"] = textOrNull(m_dates.checkOut());
    // Start date and nights are derived from the check-in and check-out state rather than typed,
    // and each is sent only when it can be worked out.
    if (const auto start = m_dates.startDate())
        body["start_date"] = toJson(*start);
    if (const auto nights = m_dates.nights())
        body["nights"] = *nights;
    for (const char *key : {"confirmation", "door_code", "checkout_instructions", "host_contact"})
        putText(key);
    // This tests whether an amount is present, not its value: a cost of "0" is sent as 0 cents,
    // while a blank or unreadable one leaves the key out.
    if (const auto cents = costCentsFromText(m_fields.value(QStringLiteral("cost"))->text()))
        body["cost_cents"] = *cents;
    putText("comment");
    body["share_override"] = textOrNull(m_shareOverride);
    return body;
}

void LodgingSheet::applyImport(const Json &item, const QSet<QString> &applied)
{
    // An import that applied nothing leaves the text and the dates as they are.
    if (applied.isEmpty())
        return;
    struct Box
    {
        const char *key;
        const char *camel;
    };
    // The boxes an import may fill, with the item's camelCase spelling of each key.
    static constexpr Box boxes[] = {
        {"address", "address"},
        {"unit_number", "unitNumber"},
        {"wifi_name", "wifiName"},
        {"wifi_password", "wifiPassword"},
        {"confirmation", "confirmation"},
        {"door_code", "doorCode"},
        {"checkout_instructions", "checkoutInstructions"},
        {"host_contact", "hostContact"},
    };
    for (const Box &box : boxes) {
        const QString name = QString::fromLatin1(box.key);
        // Only keys named in `applied` are written; for the others the item may hold a value that
        // differs from the box, and the box keeps its text.
        if (!applied.contains(name))
            continue;
        // The item may use either spelling. A key that was applied but has no text in the item
        // leaves its box unchanged.
        const auto value = pickStr(item, {box.key, box.camel});
        if (!value)
            continue;
        // The check-out instructions are kept in m_areas and the other keys in m_fields, so the
        // second lookup is needed for that one.
        if (auto *field = m_fields.value(name))
            field->setText(*value);
        else if (auto *area = m_areas.value(name))
            area->setPlainText(*value);
    }
    const bool checkInApplied = applied.contains(QStringLiteral("check_in"));
    const bool checkOutApplied = applied.contains(QStringLiteral("check_out"));
    // A date that was not applied is passed as none, even if the item has one. The last argument
    // tells StayDates whether either date came from the import: with only "check_in" applied, it
    // gets the check-in, none and true.
    m_dates.importValues(checkInApplied ? pickStr(item, {"check_in", "checkIn"}) : std::nullopt,
                         checkOutApplied ? pickStr(item, {"check_out", "checkOut"}) : std::nullopt,
                         checkInApplied || checkOutApplied);
    redraw();
}

// Copies state to widgets and never the other way, so calling it again without a change in state
// has no further effect. A new state-driven widget must be set here as well as created in the
// constructor.
void LodgingSheet::redraw()
{
    m_typeBox->setCurrentIndex(m_typeBox->findData(m_type));
    m_customType->setVisible(m_type == QLatin1String("other"));
    // findData returns -1 for an id that is not among the listed stops. The box then shows no
    // selection, while m_stop keeps the id and body() still sends it.
    m_stopBox->setCurrentIndex(m_stop ? m_stopBox->findData(QVariant::fromValue(*m_stop)) : 0);
    m_checkInBoxes->setValue(m_dates.checkIn());
    m_checkOutBoxes->setValue(m_dates.checkOut());
}
