/*
 * Runs a two-step map search and lists what it finds as rows that can be tapped. Both entry
 * points, one for a ZIP code and one for the chosen stop, first settle on a pair of coordinates
 * and then meet in searchArea(), which fills the list. The public coroutines only wrap the run…
 * ones, so that an exception from any step ends in endWithFailure(). The widget can be destroyed
 * while a reply is awaited, so code that touches members after a co_await tests a QPointer first.
 * Busy state, message and results are changed through their setters, which keep the fields and the
 * visible widgets in step.
 */
#include "app/screens/itinerary/thingstodofinder.h"

#include "app/core/json.h"
#include "app/screens/common/messages.h"
#include "app/screens/itinerary/entryrow.h"
#include "app/screens/shared/sectionheading.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "platform/ui/buttons.h"
#include "platform/ui/textfield.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QVBoxLayout>

namespace {

// A full address wins over the parts. Without one, locality "Avon" and area "CO" give "Avon, CO",
// a single part stands alone without a comma, and no parts give an empty string.
QString resultSubtitle(const MapPlace &place)
{
    if (place.address)
        return *place.address;
    QStringList parts;
    if (place.locality)
        parts.append(*place.locality);
    if (place.administrativeArea)
        parts.append(*place.administrativeArea);
    return parts.join(QStringLiteral(", "));
}

} // namespace

ThingsToDoFinder::ThingsToDoFinder(TripContext ctx, LocationId locationId, PickHandler onPick, QWidget *parent)
    : QWidget(parent)
    , m_ctx(std::move(ctx))
    , m_locationId(std::move(locationId))
    , m_onPick(std::move(onPick))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionHeading(QStringLiteral("Find things to do")));
    column->addWidget(helpLine(QStringLiteral(
        "Search near the location above, or around a ZIP code. Tap a result to fill in the name and place.")));

    m_nearButton = ui::outlinedButton(QStringLiteral("Search near the location"), QStringLiteral("place"));
    m_nearButton->setObjectName(QStringLiteral("searchNearButton"));
    // The returned task is dropped here, so nobody would receive an exception from it; that is why
    // searchNearLocation() and searchZip() catch for themselves.
    connect(m_nearButton, &QPushButton::clicked, this, [this] { searchNearLocation(); });
    column->addWidget(m_nearButton);

    auto *zipRow = new QHBoxLayout;
    zipRow->setSpacing(8);
    m_zip = new ui::TextField(QStringLiteral("ZIP code"));
    m_zip->setObjectName(QStringLiteral("zipField"));
    // The hint shows only while the field has focus, so that it never hides the label.
    m_zip->lineEdit()->installEventFilter(this);
    // This only advises on-screen keyboards and does not restrict the text, so runZipSearch()
    // still has to check the digits.
    m_zip->setInputHints(Qt::ImhDigitsOnly);
    zipRow->addWidget(m_zip, 1);
    m_zipButton = ui::filledButton(QStringLiteral("Search ZIP"));
    m_zipButton->setObjectName(QStringLiteral("searchZipButton"));
    connect(m_zipButton, &QPushButton::clicked, this, [this] { searchZip(); });
    zipRow->addWidget(m_zipButton);
    column->addLayout(zipRow);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("finderProgress"));
    // An equal minimum and maximum make Qt draw a moving busy bar instead of a percentage, as the
    // search has no measurable progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setVisible(false);
    column->addWidget(m_progress);

    m_messageLabel = helpLine(QString());
    m_messageLabel->setObjectName(QStringLiteral("finderMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setVisible(false);
    column->addWidget(m_messageLabel);

    m_resultRows = new QVBoxLayout;
    m_resultRows->setSpacing(0);
    column->addLayout(m_resultRows);
}

bool ThingsToDoFinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_zip->lineEdit()) {
        if (event->type() == QEvent::FocusIn)
            m_zip->lineEdit()->setPlaceholderText(QStringLiteral("e.g. 81620"));
        else if (event->type() == QEvent::FocusOut)
            m_zip->lineEdit()->setPlaceholderText(QString());
    }
    // The focus events are only observed: passing them on to the base class lets the line edit
    // handle them as usual.
    return QWidget::eventFilter(watched, event);
}

// Null when the session has no platform; the pointer is handed to MapSearch as it is.
engine::BinaryMessenger *ThingsToDoFinder::messenger() const
{
    const engine::AppContext *platform = m_ctx.session().platform();
    return platform ? platform->messenger : nullptr;
}

// Both buttons go off together, so that a click cannot start a second search whose reply would
// compete for the same list and message.
void ThingsToDoFinder::setBusy(bool busy)
{
    m_busy = busy;
    m_nearButton->setEnabled(!busy);
    m_zipButton->setEnabled(!busy);
    m_progress->setVisible(busy);
}

void ThingsToDoFinder::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_messageLabel->setText(m_message.value_or(QString()));
    // An absent message hides the label altogether, so it takes no space in the column.
    m_messageLabel->setVisible(m_message.has_value());
}

void ThingsToDoFinder::setResults(QList<MapPlace> results)
{
    m_results = std::move(results);
    // Deleting a layout item does not delete its widget, so each row is disposed of separately. It
    // is hidden at once because deleteLater() leaves it alive until control returns to the event
    // loop.
    while (QLayoutItem *item = m_resultRows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const MapPlace &place : std::as_const(m_results)) {
        auto *row = new EntryRow(QStringLiteral("local_activity"), QColor::fromRgba(theme::primary), place.name,
                                 resultSubtitle(place));
        row->setObjectName(QStringLiteral("finderResult"));
        // The place is captured by value, so the row does not depend on m_results, which the next
        // setResults() replaces.
        row->setOnClicked([this, place] { pick(place); });
        m_resultRows->addWidget(row);
    }
}

void ThingsToDoFinder::pick(const MapPlace &place)
{
    if (m_onPick)
        m_onPick(place);
    // This runs inside the click of one of the rows being removed, and `place` refers to the copy
    // in that row's handler. The deferred deletion in setResults() keeps it valid for the message
    // below.
    setResults({});
    setMessage(QStringLiteral("\u201C") % place.name % QStringLiteral("\u201D filled in above \u2014 check it, then Save."));
}

QCoro::Task<> ThingsToDoFinder::searchZip()
{
    QPointer<ThingsToDoFinder> self(this);
    try {
        co_await runZipSearch();
    } catch (const std::exception &failure) {
        if (self)
            endWithFailure(failure);
    }
}

QCoro::Task<> ThingsToDoFinder::searchNearLocation()
{
    QPointer<ThingsToDoFinder> self(this);
    try {
        co_await runStopSearch();
    } catch (const std::exception &failure) {
        if (self)
            endWithFailure(failure);
    }
}

void ThingsToDoFinder::endWithFailure(const std::exception &failure)
{
    // A reply the map search could not read: say so rather than stay busy for good.
    setBusy(false);
    setMessage(failureMessage(failure));
}

QCoro::Task<> ThingsToDoFinder::runZipSearch()
{
    const QString zip = m_zip->text().trimmed();
    static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
    // "81620" passes, while "8162" and "81620-1234" are refused before anything is cleared, so
    // earlier results stay on screen.
    if (!fiveDigits.match(zip).hasMatch()) {
        setMessage(QStringLiteral("Enter a 5-digit ZIP code."));
        co_return;
    }
    setBusy(true);
    setMessage(std::nullopt);
    setResults({});

    QPointer<ThingsToDoFinder> self(this);
    const QList<MapPlace> found = co_await MapSearch::geocode(messenger(), zip);
    if (!self)
        co_return;
    if (!found.isEmpty()) {
        // Only the first match is used as the centre. searchArea() ends the busy state itself, and
        // nothing here touches the widget afterwards.
        co_await searchArea(found.first().latitude, found.first().longitude);
        co_return;
    }
    setBusy(false);
    // An empty list can mean a failed lookup as well as an unknown ZIP, so a recorded error takes
    // precedence over the "not found" text.
    const auto error = MapSearch::lastError();
    setMessage(error ? *error : QStringLiteral("Could not find ZIP ") % zip % QStringLiteral("."));
}

QCoro::Task<> ThingsToDoFinder::runStopSearch()
{
    // The callback is asked at the start of each search, so the current choice counts. An unset
    // callback, no choice, or an id that is not among the derived locations all lead to the same
    // hint.
    const std::optional<qint64> chosen = m_locationId ? m_locationId() : std::nullopt;
    std::optional<TripLocation> stop;
    if (chosen) {
        for (const TripLocation &location : m_ctx.derivedLocations()) {
            if (location.id() == *chosen) {
                stop = location;
                break;
            }
        }
    }
    if (!stop) {
        setMessage(QStringLiteral("Pick a location above first \u2014 or search by ZIP code instead."));
        co_return;
    }
    setBusy(true);
    setMessage(std::nullopt);
    setResults({});

    QPointer<ThingsToDoFinder> self(this);
    std::optional<double> lat = pickDouble(stop->raw(), {"lat"});
    std::optional<double> lng = pickDouble(stop->raw(), {"lng"});
    // Half a pair is useless, and 0/0 is treated as "not set"; latitude 0 with longitude 30 is
    // still accepted. Both values are reset so that a failed lookup falls through to the message
    // below instead of searching around a leftover value.
    if (!lat || !lng || (*lat == 0 && *lng == 0)) {
        lat.reset();
        lng.reset();
        // The place text is preferred for the lookup, with the stop's name as fallback.
        const QString query = pickStr(stop->raw(), {"place"}).value_or(stop->name());
        const QList<MapPlace> found = co_await MapSearch::geocode(messenger(), query);
        if (!self)
            co_return;
        if (!found.isEmpty()) {
            lat = found.first().latitude;
            lng = found.first().longitude;
        }
    }
    if (lat && lng) {
        co_await searchArea(*lat, *lng);
        co_return;
    }
    setBusy(false);
    const auto error = MapSearch::lastError();
    setMessage(error ? *error
                     : QStringLiteral("That location could not be found on the map yet \u2014 try the ZIP search."));
}

QCoro::Task<> ThingsToDoFinder::searchArea(double latitude, double longitude)
{
    QPointer<ThingsToDoFinder> self(this);
    QList<MapPlace> found = co_await MapSearch::localSearch(messenger(), QStringLiteral("things to do"), latitude, longitude);
    if (!self)
        co_return;
    setBusy(false);
    // Must be read before the list is moved away in the next line.
    const bool empty = found.isEmpty();
    setResults(std::move(found));
    if (!empty) {
        setMessage(std::nullopt);
        co_return;
    }
    const auto error = MapSearch::lastError();
    setMessage(error ? *error
                     : QStringLiteral("No things to do found around there \u2014 try another area, or type it in by hand."));
}
