/*
 * Shows a form for one activity, then sends what it holds to the server and reloads the trip.
 * Typed text stays in its widgets until it is read, while the date, stop, coordinates and share
 * override live in members that callbacks update. Save only closes the modal with true, and the
 * waiting coroutine then collects the values and creates or updates the record. Delete sends its
 * request while the sheet is still open, then closes it with a marker string, so that the same
 * coroutine only has to reload.
 */
#include "app/screens/itinerary/activitysheet.h"

#include "app/core/apiclient.h"
#include "app/core/dates.h"
#include "app/mapsearch.h"
#include "app/screens/common/messages.h"
#include "app/screens/itinerary/thingstodofinder.h"
#include "app/screens/shared/shareoverridepicker.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/textfield.h"

#include <QComboBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcActivity, "roamwell.itinerary")

const QString kDeleted = QStringLiteral("deleted");

// A null act_date counts as missing: {"act_date": null, "actDate": "2025-03-04"} is read from
// actDate. Only the day is kept, without a time.
std::optional<QDate> storedDate(const Json &record)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find("act_date");
    const Json value = it != record.end() && !it->is_null() ? *it : record.value("actDate", Json());
    const auto parsed = parseDate(value);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

// Text of spaces alone counts as none, so body() leaves its key out.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The pointer is tested first, as it turns null once the widget is destroyed, which can happen
// while a coroutine waits.
bool stillShown(const QPointer<QWidget> &context)
{
    return context && ui::Navigator::isMounted(context);
}

} // namespace

ActivitySheet::ActivitySheet(TripContext ctx, std::optional<Json> existing, std::optional<QDate> presetDate,
                             std::optional<qint64> presetLocationId, QWidget *parent)
    : QWidget(parent)
    , m_ctx(std::move(ctx))
    , m_existing(std::move(existing))
{
    // A new activity reads from an empty object, so the same lookups serve both cases and find
    // nothing to fill in.
    const Json record = m_existing.value_or(Json::object());
    m_date = presetDate ? presetDate : storedDate(record);
    m_locationId = presetLocationId ? presetLocationId : pickInt(record, {"location_id", "locationId"});
    m_lat = pickDouble(record, {"lat"});
    m_lng = pickDouble(record, {"lng"});
    m_shareOverride = pickStr(record, {"share_override", "shareOverride"});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_name = new ui::TextField(QStringLiteral("Name"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setText(pickStr(record, {"name"}).value_or(QString()));
    column->addWidget(m_name);

    m_place = new ui::TextField(QStringLiteral("Place (optional)"));
    m_place->setObjectName(QStringLiteral("placeField"));
    m_place->setText(pickStr(record, {"place"}).value_or(QString()));
    column->addWidget(m_place);

    auto *locationLabel = new QLabel(QStringLiteral("Location"));
    locationLabel->setObjectName(QStringLiteral("locationLabel"));
    column->addWidget(locationLabel);
    m_location = new QComboBox;
    m_location->setObjectName(QStringLiteral("locationBox"));
    m_location->addItem(QStringLiteral("No location"));
    // -1 means the held stop has not been met yet, and 0 is the "No location" entry. With stops 7
    // and 9 and a held id of 9, the box has three entries once 9 is added, so index 2 is selected.
    // Later stops with the same id do not replace the first match.
    int selected = m_locationId ? -1 : 0;
    for (const TripLocation &stop : m_ctx.derivedLocations()) {
        m_location->addItem(stop.name(), QVariant::fromValue(stop.id()));
        if (m_locationId && selected < 0 && stop.id() == *m_locationId)
            selected = m_location->count() - 1;
    }
    // A stop that is no longer in the trip shows no entry, and is kept unless another is chosen.
    m_location->setCurrentIndex(selected);
    // activated fires for the user's choices only, so setting the index from code, even to -1,
    // leaves the held id alone. "No location" carries no data, so its invalid variant clears the
    // id.
    connect(m_location, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_location->itemData(index);
        m_locationId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    column->addWidget(m_location);

    // The stop is handed over as a function, so each call reads the stop held at that moment, not
    // the one the sheet opened with.
    m_finder = new ThingsToDoFinder(
        m_ctx, [this] { return m_locationId; }, [this](const MapPlace &place) { applyPlace(place); });
    m_finder->setObjectName(QStringLiteral("thingsToDoFinder"));
    column->addWidget(m_finder);

    m_dateRow = ui::outlinedButton(QString(), QStringLiteral("calendar_today"));
    m_dateRow->setObjectName(QStringLiteral("dateRow"));
    connect(m_dateRow, &QPushButton::clicked, this, [this] { pickDate(); });
    column->addWidget(m_dateRow);
    updateDateRow();

    m_notes = new ui::TextField(QStringLiteral("Notes (optional)"));
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setText(pickStr(record, {"comment"}).value_or(QString()));
    column->addWidget(m_notes);

    m_share = new ShareOverridePicker;
    m_share->setObjectName(QStringLiteral("sharePicker"));
    // The value is set before the handler is installed, so filling the picker cannot write back to
    // the member.
    m_share->setShareOverride(m_shareOverride);
    m_share->setOnChanged([this](std::optional<QString> value) { m_shareOverride = std::move(value); });
    column->addWidget(m_share);

    auto *save = ui::filledButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("saveButton"));
    ui::Modal::markAsAction(save);
    connect(save, &QPushButton::clicked, this, [this] {
        if (auto *modal = ui::Modal::of(this))
            modal->finish(true);
    });
    column->addWidget(save);

    // deleteActivity() dereferences m_existing without a test, so the button exists only when
    // there is a record.
    if (m_existing) {
        auto *remove = ui::textButton(QStringLiteral("Delete"));
        remove->setProperty("variant", QStringLiteral("destructive"));
        remove->setObjectName(QStringLiteral("deleteButton"));
        ui::Modal::markAsAction(remove);
        connect(remove, &QPushButton::clicked, this, [this] { deleteActivity(); });
        column->addWidget(remove);
    }
    column->addStretch();
}

QString ActivitySheet::name() const
{
    return m_name->text();
}

QString ActivitySheet::place() const
{
    return m_place->text();
}

QString ActivitySheet::notes() const
{
    return m_notes->text();
}

// Optional values that are absent are left out of the object.
Json ActivitySheet::body() const
{
    Json body = Json::object();
    body["name"] = name().trimmed().toStdString();
    if (const auto text = trimmedOrNone(place()))
        body["place"] = text->toStdString();
    if (const auto text = trimmedOrNone(notes()))
        body["comment"] = text->toStdString();
    if (m_locationId)
        body["location_id"] = *m_locationId;
    if (m_lat)
        body["lat"] = *m_lat;
    if (m_lng)
        body["lng"] = *m_lng;
    if (m_date)
        body["act_date"] = ymd(*m_date).toStdString();
    // Unlike the other optional values this key is written even when unset, as an explicit null.
    body["share_override"] = m_shareOverride ? Json(m_shareOverride->toStdString()) : Json(nullptr);
    return body;
}

// A place without an address puts its name in both text fields.
void ActivitySheet::applyPlace(const MapPlace &place)
{
    m_name->setText(place.name);
    m_place->setText(place.address.value_or(place.name));
    m_lat = place.latitude;
    m_lng = place.longitude;
}

// Has to follow every change of m_date, as the button's text is not bound to it.
void ActivitySheet::updateDateRow()
{
    m_dateRow->setText(m_date ? QStringLiteral("Date: ") % fmtDate(*m_date) : QStringLiteral("Pick a date"));
}

void ActivitySheet::pickDate()
{
    // The picker opens on the held date, else on the trip's start, else on today.
    QDate initial = m_date.value_or(QDate());
    if (!initial.isValid()) {
        const auto start = m_ctx.trip().startDate();
        initial = start ? start->date() : QDate::currentDate();
    }
    // The picker's range is fixed; an initial day outside it opens on the nearest end.
    auto run = [](QPointer<ActivitySheet> self, QDate initial) -> QCoro::Task<> {
        const QDate first(2020, 1, 1);
        const QDate last(2035, 1, 1);
        const std::optional<QDate> picked = co_await ui::pickDate(self, initial, first, last);
        // Cancelling keeps the date held before, and the sheet may be gone by the time the picker
        // answers.
        if (!self || !picked)
            co_return;
        self->m_date = *picked;
        self->updateDateRow();
    };
    // The pointer and the date go in as arguments because a coroutine copies those into its own
    // frame. Captures would stay in the lambda object, which is destroyed when this function
    // returns while the picker is still open.
    run(QPointer<ActivitySheet>(this), initial);
}

QCoro::Task<> ActivitySheet::deleteActivity()
{
    QPointer<ActivitySheet> self(this);
    const qint64 id = pickInt(*m_existing, {"id"}).value_or(0);
    try {
        co_await m_ctx.api().deleteItem(m_ctx.tripId(), QStringLiteral("activities"), id);
    } catch (const std::exception &) {
        // The sheet stays open as it is; the user may try again or close it.
        qCInfo(lcActivity) << "deleting an activity failed";
        co_return;
    }
    // The sheet may have been destroyed during the request, so members are out of reach until this
    // test has passed.
    if (!self)
        co_return;
    if (auto *modal = ui::Modal::of(self))
        modal->finish(kDeleted);
}

QCoro::Task<> showActivitySheet(QWidget *context, TripContext ctx, std::optional<Json> existing,
                                std::optional<QDate> presetDate, std::optional<qint64> presetLocationId)
{
    QPointer<QWidget> caller(context);
    const bool isNew = !existing;
    // The id is read here because the record is moved into the sheet below.
    const qint64 id = existing ? pickInt(*existing, {"id"}).value_or(0) : 0;

    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("activitySheet"));
    modal->setTitle(isNew ? QStringLiteral("Add activity") : QStringLiteral("Edit activity"));
    auto *sheet = new ActivitySheet(ctx, std::move(existing), presetDate, presetLocationId);
    sheet->setObjectName(QStringLiteral("activitySheetBody"));
    modal->setContent(sheet);

    QPointer<ActivitySheet> values(sheet);
    const std::optional<QVariant> answer = co_await modal->run();
    if (!answer || !values)
        co_return;
    // This test must come before toBool(), which is true for a string such as "deleted": the
    // deletion would otherwise go on as a save of the same record.
    if (answer->typeId() == QMetaType::QString && answer->toString() == kDeleted) {
        co_await ctx.reload();
        co_return;
    }
    // A blank name ends here too, with no request and no reload.
    if (!answer->toBool() || values->name().trimmed().isEmpty())
        co_return;
    // The sheet goes away after this turn: take its values before the first request.
    const Json body = values->body();

    try {
        if (isNew)
            co_await ctx.api().createItem(ctx.tripId(), QStringLiteral("activities"), body);
        else
            co_await ctx.api().updateItem(ctx.tripId(), QStringLiteral("activities"), id, body);
    } catch (const std::exception &failure) {
        // The caller may have left the screen during the request, and then the failure is not
        // shown.
        if (stillShown(caller))
            showError(caller, failure);
        co_return;
    }
    // Reached only after a successful save. It stands outside the try block, so an exception from
    // the reload is not reported as a failed save but passes to whoever awaits this task.
    co_await ctx.reload();
}
