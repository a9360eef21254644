/*
 * Edits one travel leg in a sheet and turns the result into the JSON body of a save. The
 * constructor reads the record into member state and text boxes; kind, times, share override and
 * flight snapshot live in members, the other values only in their boxes. Changes of kind or time,
 * and a looked-up flight, update the members and then call redraw(), which brings the widgets in
 * line. On save, the request built in showTravelSheet() asks canSave() first and then collects the
 * attachments' draft and body().
 */
#include "app/screens/travel/travelsheet.h"

#include "app/core/dates.h"
#include "app/screens/legsstays/entryattachments.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/legsstays/entrysheet.h"
#include "app/screens/shared/datetimeboxes.h"
#include "app/screens/shared/sectionheading.h"
#include "app/screens/shared/shareoverridepicker.h"
#include "app/screens/travel/flightlookupcard.h"
#include "app/theme.h"
#include "platform/ui/textfield.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

// The first text is the value stored in m_kind and sent as "mode", the second is the chip's label.
// The chips appear in this order.
const std::array<std::pair<const char *, const char *>, 4> kKinds{{
    {"flight", "Flight"},
    {"train", "Train"},
    {"bus", "Bus"},
    {"custom", "Custom"},
}};

// The comparison is case-sensitive, so "Flight" does not count as known.
bool isKnownKind(const QString &mode)
{
    for (const auto &kind : kKinds) {
        if (mode == QLatin1String(kind.first))
            return true;
    }
    return false;
}

// Gives a JSON null for a missing value, so the key stays in the body instead of being left out.
Json textOrNull(const std::optional<QString> &value)
{
    return value ? toJson(*value) : Json();
}

} // namespace

QCoro::Task<> showTravelSheet(QWidget *context, TripContext trip, std::optional<Json> existing)
{
    auto *sheet = new TravelSheet(trip, existing);
    // Becomes null when the sheet is destroyed, so the request can tell that its widget is gone.
    QPointer<TravelSheet> guard(sheet);
    // NOTE: built before the co_await: GCC 12 mishandles a lambda written inside one.
    EntrySaveRequest request = [guard]() -> std::optional<std::pair<EntryDraft, Json>> {
        // No value means there is nothing to save: the sheet no longer exists or none of its main
        // boxes is filled.
        if (!guard || !guard->canSave())
            return std::nullopt;
        return std::make_pair(guard->attachments()->draft(), guard->body());
    };
    // `trip` is a by-value parameter, so the coroutine keeps its own copy alive across this wait.
    co_await runEntrySheet(context, sheet, trip, std::move(request));
}

// State is read from the record first, then the widgets are made from top to bottom, and redraw()
// comes last because it touches the chips, the custom row, the lookup and both time boxes.
TravelSheet::TravelSheet(const TripContext &trip, const std::optional<Json> &existing, QWidget *parent)
    : QWidget(parent)
    , m_trip(trip)
    , m_existing(existing.has_value())
{
    setObjectName(QStringLiteral("travelSheet"));
    const Json record = existing.value_or(Json::object());

    // A new leg starts as a flight. An existing leg whose mode is missing or not in kKinds is
    // edited as custom.
    const std::optional<QString> mode = pickStr(record, {"mode", "kind"});
    if (mode && isKnownKind(*mode))
        m_kind = *mode;
    else
        m_kind = m_existing ? QStringLiteral("custom") : QStringLiteral("flight");
    QString customWord = pickStr(record, {"custom_mode", "customMode"}).value_or(QString());
    // Keeps an unlisted mode from being lost: a leg with mode "ferry" and no custom word opens as
    // custom with "ferry" in the box, and body() then sends mode "custom" and custom_mode "ferry".
    // The plain mode "custom" is no such word and is not copied.
    if (customWord.isEmpty() && m_kind == QLatin1String("custom") && mode && *mode != QLatin1String("custom"))
        customWord = *mode;

    const auto departRaw = pickStr(record, {"depart_at", "departAt"});
    const auto arriveRaw = pickStr(record, {"arrive_at", "arriveAt"});
    // Times are held as the text that was read; only body() parses the departure, to get the leg's
    // date.
    m_departure = departRaw;
    m_arrival = arriveRaw;
    if (m_existing)
        m_shareOverride = pickStr(record, {"share_override", "shareOverride"});
    // The key is checked before it is indexed, because a const Json must not be indexed with a key
    // it lacks.
    if (record.contains("flight_snapshot") && record["flight_snapshot"].is_object())
        m_snapshot = record["flight_snapshot"];

    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);

    auto *title = new QLabel(m_existing ? QStringLiteral("Edit travel") : QStringLiteral("Add travel"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    column->addWidget(title);

    auto *kindHeading = new QLabel(QStringLiteral("Kind"), this);
    kindHeading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    column->addWidget(kindHeading);
    auto *chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // Choice chips: outlined, filled while selected.
    chips->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                        " border-radius: 16px; padding: 6px 14px; min-height: 0; }"
                                        " QPushButton:checked { background: %4; color: white; border-color: %4; }")
                             .arg(QColor::fromRgba(theme::card).name(), QColor::fromRgba(theme::ink).name(),
                                  QColor::fromRgba(theme::border).darker(115).name(),
                                  QColor::fromRgba(theme::primary).name()));
    auto *group = new QButtonGroup(chips);
    group->setExclusive(true);
    for (const auto &[value, label] : kKinds) {
        auto *chip = new QPushButton(QString::fromLatin1(label), chips);
        const QString kindValue = QString::fromLatin1(value);
        chip->setObjectName(u"kindChip_" + kindValue);
        chip->setCheckable(true);
        group->addButton(chip);
        // clicked() comes from a user's click and not from setChecked(), so redraw() can set the
        // chips without calling setKind() again.
        connect(chip, &QPushButton::clicked, this, [this, kindValue] { setKind(kindValue); });
        chipRow->addWidget(chip);
        m_kindChips.insert(kindValue, chip);
    }
    chipRow->addStretch();
    column->addWidget(chips);

    m_customRow = addEntryField(this, m_fields, QStringLiteral("custom_mode"), QStringLiteral("What kind of travel?"), customWord);
    setFieldHint(m_fields.value(QStringLiteral("custom_mode")), QStringLiteral("Helicopter, ferry, rental car…"));
    addEntryField(this, m_fields, QStringLiteral("carrier"), QStringLiteral("Carrier / company"), pickStr(record, {"carrier"}).value_or(QString()));
    addEntryField(this, m_fields, QStringLiteral("identifier"), QStringLiteral("Number (flight / train / service)"),
             pickStr(record, {"identifier"}).value_or(QString()));

    FlightLookupCard::Source source;
    // The lookup calls these functions when it needs the values, so it sees what is in the sheet
    // at that moment and not what was there at construction.
    source.number = [this] { return m_fields.value(QStringLiteral("identifier"))->text(); };
    source.departure = [this] { return m_departure; };
    source.fallbackDate = [this] {
        const auto start = m_trip.trip().startDate();
        if (start)
            return start->date();
        // Reached only for a trip without a start date. m_today is read at call time, so
        // setToday() works after construction.
        return m_today ? m_today() : QDate::currentDate();
    };
    // The card is made for each kind of leg; redraw() shows it only for flights.
    m_lookup = new FlightLookupCard(trip.api(), std::move(source), this);
    m_lookup->setOnUse([this](const Json &flight) { useFlight(flight); });
    column->addWidget(m_lookup);

    addEntryField(this, m_fields, QStringLiteral("from_place"), QStringLiteral("Departure place (From)"),
             pickStr(record, {"from_place", "fromPlace"}).value_or(QString()));
    addEntryField(this, m_fields, QStringLiteral("to_place"), QStringLiteral("Arrival place (To)"),
             pickStr(record, {"to_place", "toPlace"}).value_or(QString()));

    m_departBoxes = new DateTimeBoxes(QStringLiteral("Departure date & time"), this);
    m_departBoxes->setObjectName(QStringLiteral("departureBoxes"));
    // A change in the boxes goes through setDeparture(), so the member that body() reads follows
    // what the user picks.
    m_departBoxes->setOnChanged([this](std::optional<QString> value) { setDeparture(std::move(value)); });
    column->addWidget(m_departBoxes);
    m_arriveBoxes = new DateTimeBoxes(QStringLiteral("Arrival date & time"), this);
    m_arriveBoxes->setObjectName(QStringLiteral("arrivalBoxes"));
    m_arriveBoxes->setOnChanged([this](std::optional<QString> value) { setArrival(std::move(value)); });
    column->addWidget(m_arriveBoxes);

    addEntryField(this, m_fields, QStringLiteral("confirmation"), QStringLiteral("Confirmation # (optional)"),
             pickStr(record, {"confirmation"}).value_or(QString()));
    addEntryField(this, m_fields, QStringLiteral("seat"), QStringLiteral("Seat / coach (optional)"), pickStr(record, {"seat"}).value_or(QString()));
    auto *cost = addEntryField(this, m_fields, QStringLiteral("cost"), QStringLiteral("Cost (optional)"), costBoxText(record));
    cost->setPrefixText(QStringLiteral("$ "));
    cost->setInputHints(Qt::ImhFormattedNumbersOnly);
    auto *status = addEntryField(this, m_fields, QStringLiteral("status"), QStringLiteral("Status (optional)"),
                            pickStr(record, {"status"}).value_or(QString()));
    setFieldHint(status, QStringLiteral("Booked, confirmed, checked in…"));

    column->addWidget(sectionHeading(QStringLiteral("Notes (optional)"), this));
    m_notes = new QPlainTextEdit(pickStr(record, {"notes"}).value_or(QString()), this);
    m_notes->setObjectName(QStringLiteral("notesBox"));
    // Tall enough for three lines of text, plus 20 pixels.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 20);
    column->addWidget(m_notes);

    auto *share = new ShareOverridePicker(this);
    // Set before the callback is installed, so the starting value cannot come back as a change.
    share->setShareOverride(m_shareOverride);
    share->setOnChanged([this](std::optional<QString> value) { m_shareOverride = std::move(value); });
    column->addWidget(share);

    m_attachments = new EntryAttachments(trip, QStringLiteral("legs"), record, this);
    m_attachments->setImportApply([this](const Json &item, const QSet<QString> &applied) { applyImport(item, applied); });
    column->addWidget(m_attachments);

    // Takes the attachments by reference, so they must be made first.
    addEntryFooter(column, this, trip, QStringLiteral("legs"), QStringLiteral("airline"), *m_attachments, m_existing);

    redraw();
}

// `key` must be a box added in the constructor; for another key the map returns a null pointer,
// which is dereferenced here.
QString TravelSheet::trimmed(const QString &key) const
{
    return m_fields.value(key)->text().trimmed();
}

// The kind is stored without a check, so callers must pass one of the values in kKinds.
void TravelSheet::setKind(const QString &kind)
{
    m_kind = kind;
    redraw();
}

// An empty value clears the departure, which body() then sends as null.
void TravelSheet::setDeparture(std::optional<QString> value)
{
    m_departure = std::move(value);
    redraw();
}

void TravelSheet::setArrival(std::optional<QString> value)
{
    m_arrival = std::move(value);
    redraw();
}

// Text of spaces alone does not count. A custom word, times, cost or notes are not enough by
// themselves either.
bool TravelSheet::canSave() const
{
    for (const char *key : {"carrier", "identifier", "from_place", "to_place"}) {
        if (!trimmed(QString::fromLatin1(key)).isEmpty())
            return true;
    }
    return false;
}

// Builds the save from the members and boxes. Empty text boxes are left out, while the two times
// and the share override are always present, as null when unset.
Json TravelSheet::body() const
{
    Json body = Json::object();
    body["mode"] = toJson(m_kind);
    const auto putText = [&](const char *key) {
        const QString text = trimmed(QString::fromLatin1(key));
        if (!text.isEmpty())
            body[key] = toJson(text);
    };
    // A word typed under custom stays in its hidden box after a switch to train, but is not sent.
    if (m_kind == QLatin1String("custom"))
        putText("custom_mode");
    for (const char *key : {"carrier", "identifier", "from_place", "to_place"})
        putText(key);
    body["depart_at"] = textOrNull(m_departure);
    body["arrive_at"] = textOrNull(m_arrival);
    // The leg's date is derived from the departure; with no departure, or one that cannot be
    // parsed, the key is left out.
    if (m_departure) {
        if (const auto departs = parseDateText(*m_departure))
            body["leg_date"] = toJson(ymd(*departs));
    }
    putText("confirmation");
    putText("seat");
    // Text that gives no amount in cents leaves the cost out of the body.
    if (const auto cents = costCentsFromText(m_fields.value(QStringLiteral("cost"))->text()))
        body["cost_cents"] = *cents;
    putText("status");
    const QString notes = m_notes->toPlainText().trimmed();
    if (!notes.isEmpty())
        body["notes"] = toJson(notes);
    // Comes from the opened record or from the latest useFlight() and is sent whole.
    if (m_snapshot)
        body["flight_snapshot"] = *m_snapshot;
    body["share_override"] = textOrNull(m_shareOverride);
    return body;
}

// `applied` names the fields the import took over. Without "confirmation" in it the box keeps its
// text, as it also does when the item has no confirmation.
void TravelSheet::applyImport(const Json &item, const QSet<QString> &applied)
{
    if (!applied.contains(QStringLiteral("confirmation")))
        return;
    if (const auto confirmation = pickStr(item, {"confirmation"}))
        m_fields.value(QStringLiteral("confirmation"))->setText(*confirmation);
}

// Keeps the whole flight as the snapshot and copies over only the values it has, so a flight
// without a status leaves the typed status alone. The number box is not touched.
void TravelSheet::useFlight(const Json &flight)
{
    m_snapshot = flight;
    const std::pair<const char *, const char *> boxes[] = {
        {"carrier", "carrier"}, {"from_place", "from_place"}, {"to_place", "to_place"}, {"status", "status"}};
    for (const auto &[box, key] : boxes) {
        if (const auto value = pickStr(flight, {key}))
            m_fields.value(QString::fromLatin1(box))->setText(*value);
    }
    // The members are set directly rather than through setDeparture() and setArrival(), so that
    // one redraw() at the end covers both.
    if (const auto departs = pickStr(flight, {"depart_at"}))
        m_departure = departs;
    if (const auto arrives = pickStr(flight, {"arrive_at"}))
        m_arrival = arrives;
    redraw();
}

void TravelSheet::redraw()
{
    // The group is exclusive, so Qt ignores unchecking the chip that is checked now; it goes off
    // when the new one is checked. The hash's order therefore does not matter.
    for (auto it = m_kindChips.cbegin(); it != m_kindChips.cend(); ++it)
        it.value()->setChecked(it.key() == m_kind);
    // Hiding the row keeps its text, so switching back to custom shows the word again.
    m_customRow->setVisible(m_kind == QLatin1String("custom"));
    m_lookup->setVisible(m_kind == QLatin1String("flight"));
    m_departBoxes->setValue(m_departure);
    m_arriveBoxes->setValue(m_arrival);
}
