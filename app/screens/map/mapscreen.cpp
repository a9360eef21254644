/*
 * Shows a trip's pins on a map above a panel for changing the area, exploring and searching. The
 * constructor builds the panel, renders it and starts the stop lookup. From then on a tap or a
 * finished request changes members first and then calls render(), which repaints the widgets from
 * them. The coroutines share two guards: a QPointer tells them after a wait whether the screen
 * still exists, and request counters drop answers that a newer request has overtaken. Version
 * counters let render() run often without rebuilding unchanged cards.
 */
#include "app/screens/map/mapscreen.h"

#include "app/geobias.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/map/layoutitems.h"
#include "app/screens/map/maplabels.h"
#include "app/screens/map/placeicon.h"
#include "app/screens/map/placesheet.h"
#include "app/screens/shared/focushint.h"
#include "app/screens/shared/tappablecard.h"
#include "app/screens/trip/tilescreens.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/spinner.h"
#include "platform/ui/textfield.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using maplabels::boldLabel;
using maplabels::greyLabel;
using maplabels::textLabel;

namespace {

Q_LOGGING_CATEGORY(lcMapScreen, "roamwell.map")

using cartobridge::CLLocationCoordinate2D;
using cartobridge::MKAnnotationIcon;
using cartobridge::MKPointAnnotation;

// Violet marks search result pins and the icons on explore and result cards. Stays and activities
// have their own tints, and other trip pins take the theme's primary colour.
constexpr QRgb kPlaceViolet = 0xFF8B5CF6;
constexpr QRgb kStayGreen = 0xFF65A30D;
constexpr QRgb kActivityBlue = 0xFF0EA5E9;
constexpr double kMapHeightShare = 0.45;
// Used once, when the map is made; later moves set only the centre or frame a set of coordinates.
constexpr double kCameraDistance = 6000;
// The cap applies to restaurants and attractions separately, so the explore strip holds at most 12
// cards.
constexpr int kExplorePerKind = 6;

// The label is the chip's text, part of its object name and the value kept in m_activeCategory, so
// two categories must not share one. The query is what is sent to the search: "Gas" looks for "gas
// station". Both are read as Latin-1.
struct Category
{
    const char *label;
    const char *query;
};
constexpr Category kCategories[] = {
    {"Restaurants", "restaurants"}, {"Cafes", "coffee"},       {"Bars", "bars"},       {"Hotels", "hotels"},
    {"Attractions", "attractions"}, {"Shops", "shops"},        {"Gas", "gas station"}, {"Parking", "parking"},
};

QLabel *iconLabel(const QString &name, QRgb color, int size = 24)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("placeIcon"));
    // The name is kept beside the pixmap because a pixmap cannot tell which icon it was drawn
    // from.
    label->setProperty("iconName", name);
    label->setPixmap(ui::iconPixmap(name, size, QColor::fromRgba(color)));
    return label;
}

// A pill that shows whether it is chosen, in the theme's look for selectable segments.
QPushButton *choiceChip(const QString &text, const QString &objectName)
{
    auto *chip = new QPushButton(text);
    chip->setObjectName(objectName);
    // A click toggles the chip by itself; the next render() sets the check again from the screen's
    // state.
    chip->setCheckable(true);
    chip->setProperty("segment", QStringLiteral("only"));
    // Never squeezed: the row scrolls instead.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// A row that scrolls sideways when its items are wider than the panel.
QWidget *horizontalStrip(QHBoxLayout **row, const char *objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(objectName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Ignored across, so that a long row of items does not force the page to be as wide as the
    // row.
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *inner = new QWidget;
    *row = new QHBoxLayout(inner);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(8);
    // The layout has to be on the inner widget before the scroll area takes it, or the content
    // would not show. The scroll area owns the inner widget from here, and `row` points to that
    // widget's layout.
    scroll->setWidget(inner);
    return scroll;
}

// Keeps the strip as tall as its content.
void fitStripHeight(QWidget *strip)
{
    // The cast holds only for a strip made by horizontalStrip().
    auto *scroll = static_cast<QScrollArea *>(strip);
    QWidget *inner = scroll->widget();
    // Widgets added to a strip already on screen are shown only on the next turn of the event
    // loop, and until then a layout counts them as empty: show them now so they are measured.
    for (int i = 0; i < inner->layout()->count(); ++i) {
        QWidget *item = inner->layout()->itemAt(i)->widget();
        // An item that was already shown or hidden on purpose keeps its state. The stretch at the
        // end of a row has no widget.
        if (item && !item->testAttribute(Qt::WA_WState_ExplicitShowHide))
            item->show();
    }
    // The scroll area resizes its widget to fit the view; this minimum stops it from squeezing the
    // row, so a wide row scrolls.
    inner->setMinimumWidth(inner->layout()->minimumSize().width());
    inner->adjustSize();
    // Room for the scroll bar that appears when the row is wider than the window.
    strip->setFixedHeight(inner->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
}

// Keeps the first of equal places and the order of the rest: A, B followed by B, C gives A, B, C.
// Name and both coordinates must match exactly, so two branches with one name both stay. Each
// place is compared with those kept so far, which suits the dozen places passed here.
QList<MapPlace> withoutRepeats(QList<MapPlace> places)
{
    QList<MapPlace> out;
    for (MapPlace &place : places) {
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&place](const MapPlace &earlier) {
            return earlier.name == place.name && earlier.latitude == place.latitude && earlier.longitude == place.longitude;
        });
        if (!seen)
            out.append(std::move(place));
    }
    return out;
}

} // namespace

MapScreen::MapScreen(const TripContext &context, QWidget *parent)
    : ui::Page(parent), m_context(context), m_stops(context.derivedLocations())
{
    // Only stored here. renderMapArea() calls it once a centre is known, because the map needs a
    // camera to start from.
    m_mapFactory = [this](const cartobridge::MKMapCamera &camera) {
        return createTripMapArea(camera, m_context.session().platform());
    };
    setObjectName(QStringLiteral("mapScreen"));
    setTitle(QStringLiteral("Map"));
    setTitleBottom(tripHomeBarBottom());
    buildPanel();
    // render() touches the widgets that buildPanel() makes, so the panel comes first. resolve() is
    // not awaited: it may still be waiting when the constructor returns, and it renders again when
    // the stops are in.
    render();
    resolve();
}

// Null when the program has no platform context; the lookups here are handed the result as it is.
engine::BinaryMessenger *MapScreen::messenger() const
{
    const engine::AppContext *platform = m_context.session().platform();
    return platform ? platform->messenger : nullptr;
}

// Lays out the fixed frame: the map box on top and the scrolling panel below it. Widgets that
// depend on state are kept in members and start out empty; the render methods fill, show or hide
// them and add the stop chips, the cards and the map itself.
void MapScreen::buildPanel()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_mapBox = new QWidget;
    m_mapBox->setObjectName(QStringLiteral("mapBox"));
    // renderMapArea() picks pages by number, so the order in which they are added matters: 0 is
    // the loading page, 1 the notice without stops, 2 the holder of the map.
    m_mapStack = new QStackedLayout(m_mapBox);
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("mapLoading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new ui::Spinner, 0, Qt::AlignHCenter);
    auto *loadingText = greyLabel(QStringLiteral("Finding your stops\u2026"), "mapLoadingText");
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch();
    m_mapStack->addWidget(loading);
    auto *noStops = greyLabel(QStringLiteral("No mappable stops yet. Once a stop, stay or activity on this trip can be "
                                             "found on the map, it will show up here."),
                              "noStopsText");
    noStops->setAlignment(Qt::AlignCenter);
    noStops->setContentsMargins(24, 0, 24, 0);
    m_mapStack->addWidget(noStops);
    // The holder starts empty, which gives the map its page in the stack before the map exists.
    auto *holder = new QWidget;
    m_mapHolder = new QVBoxLayout(holder);
    m_mapHolder->setContentsMargins(0, 0, 0, 0);
    m_mapStack->addWidget(holder);
    column->addWidget(m_mapBox);

    m_panel = new ui::ScrollColumn;
    m_panel->setObjectName(QStringLiteral("mapPanel"));
    m_panel->setSpacing(12);
    column->addWidget(m_panel, 1);

    m_stopStrip = horizontalStrip(&m_stopChips, "stopChips");
    m_panel->addWidget(m_stopStrip);

    auto *scopeRow = new QWidget;
    auto *scope = new QHBoxLayout(scopeRow);
    scope->setContentsMargins(0, 0, 0, 0);
    scope->setSpacing(8);
    m_nearMe = ui::outlinedButton(QStringLiteral("Near me"), QStringLiteral("my_location"));
    m_nearMe->setObjectName(QStringLiteral("nearMeButton"));
    connect(m_nearMe, &QPushButton::clicked, this, [this] { useNearMe(); });
    scope->addWidget(m_nearMe);
    m_zipField = new ui::TextField(QStringLiteral("ZIP code"));
    m_zipField->setObjectName(QStringLiteral("zipField"));
    // The length limit and the digits hint only guide typing; letters can still be entered on a
    // hardware keyboard, so useZip() checks the text itself.
    m_zipField->lineEdit()->setMaxLength(5);
    m_zipField->setInputHints(Qt::ImhDigitsOnly);
    new FocusHint(m_zipField, QStringLiteral("e.g. 81620"));
    connect(m_zipField, &ui::TextField::submitted, this, [this] { useZip(); });
    scope->addWidget(m_zipField, 1);
    m_useZip = ui::filledButton(QStringLiteral("Use ZIP"));
    m_useZip->setObjectName(QStringLiteral("useZipButton"));
    connect(m_useZip, &QPushButton::clicked, this, [this] { useZip(); });
    scope->addWidget(m_useZip);
    m_panel->addWidget(scopeRow);

    m_scopeMessageLabel = textLabel(QString(), "scopeMessage");
    m_scopeMessageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::danger).name()));
    m_panel->addWidget(m_scopeMessageLabel);
    m_showingNear = boldLabel(QString(), "showingNear");
    m_panel->addWidget(m_showingNear);

    auto *searchRow = new QWidget;
    auto *search = new QHBoxLayout(searchRow);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(8);
    m_searchField = new ui::TextField(QStringLiteral("Search near here"));
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setLeadingIcon(QStringLiteral("search"));
    m_searchField->setInputHints(Qt::ImhNoPredictiveText);
    new FocusHint(m_searchField, QStringLiteral("Pizza, museum, pharmacy\u2026"));
    connect(m_searchField, &ui::TextField::submitted, this, [this] {
        m_activeCategory.reset();
        runSearch(m_searchField->text(), std::nullopt);
    });
    search->addWidget(m_searchField, 1);
    m_searchButton = ui::filledButton(QStringLiteral("Search"));
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(m_searchButton, &QPushButton::clicked, this, [this] {
        m_activeCategory.reset();
        runSearch(m_searchField->text(), std::nullopt);
    });
    search->addWidget(m_searchButton);
    m_panel->addWidget(searchRow);

    // Three to a row, so that no label is cut at the panel's width.
    auto *categoryBox = new QWidget;
    categoryBox->setObjectName(QStringLiteral("categoryChips"));
    auto *categories = new QGridLayout(categoryBox);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(8);
    for (const Category &category : kCategories) {
        const QString label = QString::fromLatin1(category.label);
        const QString query = QString::fromLatin1(category.query);
        QPushButton *chip = choiceChip(label, QStringLiteral("categoryChip_") + label);
        // Replaces the fixed width from choiceChip(), so the chips of a column share its width in
        // the grid.
        chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(chip, &QPushButton::clicked, this, [this, label, query] { runSearch(query, label); });
        // The number of chips made so far is this chip's index, so it has to be read before the
        // append. The fourth chip, index 3, goes to row 1, column 0, and the eighth, index 7, to
        // row 2, column 1.
        categories->addWidget(chip, int(m_categoryChips.size()) / 3, int(m_categoryChips.size()) % 3);
        m_categoryChips.append(chip);
    }
    m_panel->addWidget(categoryBox);

    m_pinCard = new ui::Card;
    m_pinCard->setObjectName(QStringLiteral("pinCard"));
    auto *pinRow = new QHBoxLayout;
    pinRow->setSpacing(12);
    pinRow->addWidget(iconLabel(QStringLiteral("place"), theme::primary, 28));
    auto *pinText = new QVBoxLayout;
    m_pinTitle = boldLabel(QString(), "pinCardTitle");
    pinText->addWidget(m_pinTitle);
    m_pinKind = greyLabel(QString(), "pinCardKind");
    pinText->addWidget(m_pinKind);
    pinRow->addLayout(pinText, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("pinCardClose"));
    close->setIcon(ui::icon(QStringLiteral("close")));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] {
        m_selectedPin.reset();
        render();
    });
    pinRow->addWidget(close, 0, Qt::AlignTop);
    m_pinCard->column()->addLayout(pinRow);
    m_panel->addWidget(m_pinCard);

    auto *exploreSection = new QWidget;
    exploreSection->setObjectName(QStringLiteral("exploreSection"));
    auto *explore = new QVBoxLayout(exploreSection);
    explore->setContentsMargins(0, 0, 0, 0);
    explore->setSpacing(6);
    m_exploreHeading = boldLabel(QString(), "exploreHeading");
    explore->addWidget(m_exploreHeading);
    explore->addWidget(greyLabel(QStringLiteral("Restaurants and attractions around here, from Apple Maps."), "exploreLine"));
    m_exploreSpinner = new ui::Spinner(28, QColor());
    m_exploreSpinner->setObjectName(QStringLiteral("exploreSpinner"));
    explore->addWidget(m_exploreSpinner, 0, Qt::AlignHCenter);
    m_exploreText = greyLabel(QString(), "exploreText");
    explore->addWidget(m_exploreText);
    m_exploreStrip = horizontalStrip(&m_exploreCards, "exploreCards");
    explore->addWidget(m_exploreStrip);
    m_panel->addWidget(exploreSection);

    m_resultsSection = new QWidget;
    m_resultsSection->setObjectName(QStringLiteral("resultsSection"));
    auto *results = new QVBoxLayout(m_resultsSection);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(6);
    m_resultsHeading = boldLabel(QString(), "resultsHeading");
    results->addWidget(m_resultsHeading);
    m_resultsSpinner = new ui::Spinner(28, QColor());
    m_resultsSpinner->setObjectName(QStringLiteral("resultsSpinner"));
    results->addWidget(m_resultsSpinner, 0, Qt::AlignHCenter);
    m_resultsText = greyLabel(QString(), "resultsText");
    results->addWidget(m_resultsText);
    m_resultCards = new QVBoxLayout;
    m_resultCards->setSpacing(8);
    results->addLayout(m_resultCards);
    m_panel->addWidget(m_resultsSection);
    // Takes up the spare height, so the sections stay together at the top when there is little to
    // show.
    m_panel->addStretch();

    setBody(body);
}

void MapScreen::resizeEvent(QResizeEvent *event)
{
    ui::Page::resizeEvent(event);
    fitMapHeight();
}

// The screen can be sized before it is placed in its final window, so the height is taken again
// once it is shown.
void MapScreen::showEvent(QShowEvent *event)
{
    ui::Page::showEvent(event);
    fitMapHeight();
}

// Measures the whole window and not this page: a window 800 high gives the map 360. The panel gets
// what is left of the page.
void MapScreen::fitMapHeight()
{
    const int windowHeight = window() ? window()->height() : height();
    m_mapBox->setFixedHeight(qRound(windowHeight * kMapHeightShare));
}

// Looks up where the trip's stops and pins are, stores the outcome and then loads the explore
// cards. Without a centre there is nothing to explore around, so it stops after the render.
QCoro::Task<> MapScreen::resolve()
{
    // Becomes null when the screen is destroyed. After a wait it must be tested before a member is
    // touched, since leaving the screen does not stop the coroutine.
    QPointer<MapScreen> self(this);
    TripPins found = co_await resolveTripPins(m_context, messenger());
    if (!self)
        co_return;
    m_pins = std::move(found.pins);
    m_center = found.center;
    m_centerLabel = found.centerLabel;
    m_selectedStopId = found.selectedStopId;
    m_stopLabels = std::move(found.stopLabels);
    m_stopCoords = std::move(found.stopCoords);
    // Cleared after the centre is stored, because render() then chooses between the map and the
    // notice by that centre.
    m_loading = false;
    render();
    if (m_center)
        co_await loadExplore();
}

// The point the explore cards are loaded around: the located or ZIP position in those scopes,
// otherwise the selected stop. It is empty when neither is known, and the panel uses that to tell
// whether there is an area at all. Panning the map does not change it.
std::optional<CLLocationCoordinate2D> MapScreen::exploreCenter() const
{
    if (m_scope != Scope::Stop && m_scopeCenter)
        return m_scopeCenter;
    return m_center;
}

// Unlike exploreCenter(), this follows the camera in the stop scope, so a search covers the part
// of the map the user has moved to. In the other scopes the chosen position wins over the camera.
CLLocationCoordinate2D MapScreen::searchCenter() const
{
    const auto chosen = m_scope == Scope::Stop ? m_cameraCenter : m_scopeCenter;
    if (chosen)
        return *chosen;
    if (m_center)
        return *m_center;
    // runSearch() does not get here: it first checks exploreCenter(), and when that has a value,
    // one of the returns above is taken.
    return CLLocationCoordinate2D(0, 0);
}

QString MapScreen::nearLabel() const
{
    return m_scope == Scope::Stop ? m_centerLabel : m_scopeLabel;
}

// Fetches restaurants, then attractions, around one centre and shows them together. The centre is
// read once at the start, so both searches cover the same area even if the scope changes in
// between.
QCoro::Task<> MapScreen::loadExplore()
{
    const auto centre = exploreCenter();
    if (!centre)
        co_return;
    QPointer<MapScreen> self(this);
    // The latest load wins. Each call takes a new number, and an older call that finds the counter
    // has moved on gives up.
    const quint64 request = ++m_exploreRequest;
    m_exploring = true;
    render();
    QList<MapPlace> restaurants =
        co_await MapSearch::localSearch(messenger(), QStringLiteral("restaurants"), centre->latitude(), centre->longitude());
    // An overtaken load leaves m_exploring alone, because the newer load has set it and will clear
    // it.
    if (!self || request != m_exploreRequest)
        co_return;
    QList<MapPlace> attractions =
        co_await MapSearch::localSearch(messenger(), QStringLiteral("attractions"), centre->latitude(), centre->longitude());
    if (!self || request != m_exploreRequest)
        co_return;
    // Nine restaurants and four attractions give 6 + 4 = 10 places before repeats are dropped.
    // Fewer than the cap is fine, as mid() takes what there is.
    QList<MapPlace> places = restaurants.mid(0, kExplorePerKind);
    places.append(attractions.mid(0, kExplorePerKind));
    m_explore = withoutRepeats(std::move(places));
    // Without a new version renderExplore() would keep the old cards.
    ++m_exploreVersion;
    m_exploring = false;
    render();
}

// Forgets the search when the area changes. Raising the request number makes a running search drop
// its answer; that search then returns before it clears m_searching, so the flag has to be cleared
// here. The caller renders afterwards.
void MapScreen::clearResults()
{
    ++m_searchRequest;
    m_searching = false;
    m_results.clear();
    ++m_resultsVersion;
    m_showResults = false;
    m_activeCategory.reset();
}

// The arguments are taken by value because the coroutine outlives the call: a reference to the
// text field's temporary string would dangle after the first wait. A blank query, or a screen with
// no known area, does nothing.
QCoro::Task<> MapScreen::runSearch(QString query, std::optional<QString> categoryLabel)
{
    query = query.trimmed();
    if (query.isEmpty() || !exploreCenter())
        co_return;
    const CLLocationCoordinate2D centre = searchCenter();
    QPointer<MapScreen> self(this);
    const quint64 request = ++m_searchRequest;
    m_searching = true;
    m_showResults = true;
    // The heading names the category when there is one: the Cafes chip searches for "coffee" but
    // shows "Cafes".
    m_resultsLabel = categoryLabel.value_or(query);
    m_activeCategory = categoryLabel;
    // Shows the spinner at once. The cards of the previous search stay until the answer arrives,
    // since the version has not changed yet.
    render();
    QList<MapPlace> places = co_await MapSearch::localSearch(messenger(), query, centre.latitude(), centre.longitude());
    // A newer search or clearResults() has taken over, so this answer belongs to an old query or
    // area.
    if (!self || request != m_searchRequest)
        co_return;
    m_results = std::move(places);
    ++m_resultsVersion;
    m_searching = false;
    render();
    // The list and pins are already up to date here; what follows only moves the map so that the
    // results fit in view.
    if (!m_map || !m_map->isReady() || m_results.isEmpty())
        co_return;
    std::vector<CLLocationCoordinate2D> positions;
    for (const MapPlace &place : std::as_const(m_results)) {
        // Places without a usable coordinate stay in the list but take no part in the framing.
        if (const auto position = mapCoordinate(place.latitude, place.longitude))
            positions.push_back(*position);
    }
    try {
        co_await m_map->fitCoordinates(std::move(positions));
    } catch (const std::exception &) {
        // The results are still shown when the map refuses, so the failure is only logged. No
        // member is used after this wait, so the screen need not be checked again.
        qCInfo(lcMapScreen) << "framing the results failed";
    }
}

// The last step of a change of area. The map is moved before the explore cards are fetched;
// without a ready map the move is skipped and the cards are loaded straight away.
QCoro::Task<> MapScreen::moveThenExplore(CLLocationCoordinate2D centre)
{
    QPointer<MapScreen> self(this);
    if (m_map && m_map->isReady()) {
        try {
            co_await m_map->setCenter(centre);
        } catch (const std::exception &) {
            qCInfo(lcMapScreen) << "moving the map failed";
            co_return;
        }
        if (!self)
            co_return;
    }
    co_await loadExplore();
}

// Makes a stop the centre of the screen and returns to the stop scope. The stop's own stored
// position comes first, then the one that resolve() found for it; with neither, nothing changes.
QCoro::Task<> MapScreen::recenterOn(TripLocation stop)
{
    std::optional<CLLocationCoordinate2D> coordinate;
    if (const auto position = coordsOf(stop.raw()))
        coordinate = mapCoordinate(position->first, position->second);
    else if (const auto it = m_stopCoords.find(stop.id()); it != m_stopCoords.end())
        coordinate = it->second;
    if (!coordinate)
        co_return;
    // The members are all set before the first wait, so no render in between can pair the new
    // centre with an old label.
    m_center = coordinate;
    const auto label = m_stopLabels.find(stop.id());
    // The label found by the lookup is preferred; the stop's plain name stands in when there is
    // none.
    m_centerLabel = label != m_stopLabels.end() ? label->second : stop.name();
    m_selectedStopId = stop.id();
    m_scope = Scope::Stop;
    m_scopeCenter.reset();
    m_scopeLabel.clear();
    m_scopeMessage.reset();
    // The results were found around the previous area and would otherwise appear under the new
    // label.
    clearResults();
    render();
    co_await moveThenExplore(*coordinate);
}

QCoro::Task<> MapScreen::useNearMe()
{
    // useZip() shares this flag, so one position lookup runs at a time, whichever button started
    // it.
    if (m_locating)
        co_return;
    QPointer<MapScreen> self(this);
    m_locating = true;
    m_scopeMessage.reset();
    render();
    const auto location = co_await MapSearch::currentLocation(messenger());
    if (!self)
        co_return;
    const auto coordinate = location ? mapCoordinate(location->lat, location->lng) : std::nullopt;
    // Reached both when there is no location and when its numbers give no map coordinate. The
    // scope is left as it was, so the panel keeps showing the earlier area.
    if (!coordinate) {
        m_locating = false;
        // The lookup's own error is used only when the lookup gave nothing; a location that cannot
        // be mapped gets the general message below.
        m_scopeMessage = location ? std::nullopt : MapSearch::lastError();
        if (!m_scopeMessage)
            m_scopeMessage = QStringLiteral("Your location isn't available right now.");
        render();
        co_return;
    }
    // Only the name of the area comes from this call. If it finds none, the label is plain "Near
    // me" and the new centre is used all the same.
    const auto area = co_await MapSearch::reverseGeocode(messenger(), location->lat, location->lng);
    if (!self)
        co_return;
    const auto areaText = area ? areaLabel(area->locality, area->administrativeArea) : std::nullopt;
    // Held through both waits, so the buttons stay disabled until the new scope can be set in one
    // go.
    m_locating = false;
    m_scope = Scope::NearMe;
    m_scopeCenter = coordinate;
    m_scopeLabel = areaText ? QStringLiteral("Near me \u00b7 ") + *areaText : QStringLiteral("Near me");
    clearResults();
    render();
    co_await moveThenExplore(*coordinate);
}

// Checks the format, finds the ZIP code's position, names its area and then switches the scope.
// The format check comes before the test for a running lookup, so a wrong entry gets its message
// either way.
QCoro::Task<> MapScreen::useZip()
{
    const QString zip = m_zipField->text().trimmed();
    // ASCII digits only: \d would also take the digits of other scripts.
    static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
    // "81620" passes; "8162" and "8162a" do not.
    if (!fiveDigits.match(zip).hasMatch()) {
        m_scopeMessage = QStringLiteral("Enter a 5-digit ZIP code.");
        render();
        co_return;
    }
    if (m_locating)
        co_return;
    QPointer<MapScreen> self(this);
    m_locating = true;
    m_scopeMessage.reset();
    render();
    const QList<MapPlace> found = co_await MapSearch::geocode(messenger(), zip);
    if (!self)
        co_return;
    // The first match is the one used. An empty list and a match without a usable coordinate both
    // end in the message below.
    const auto coordinate =
        found.isEmpty() ? std::nullopt : mapCoordinate(found.constFirst().latitude, found.constFirst().longitude);
    if (!coordinate) {
        m_locating = false;
        m_scopeMessage = QStringLiteral("That ZIP code could not be found.");
        render();
        co_return;
    }
    const MapPlace first = found.constFirst();
    const auto area = co_await MapSearch::reverseGeocode(messenger(), first.latitude, first.longitude);
    if (!self)
        co_return;
    // Town and state are filled in separately: if the reverse lookup knows only the state, the
    // town still comes from the geocoding match.
    const auto locality = area && area->locality ? area->locality : first.locality;
    const auto state = area && area->administrativeArea ? area->administrativeArea : first.administrativeArea;
    const auto areaText = areaLabel(locality, state);
    m_locating = false;
    m_scope = Scope::Zip;
    m_scopeCenter = coordinate;
    // Without an area name the label is just "ZIP 81620".
    m_scopeLabel = QStringLiteral("ZIP ") + zip + (areaText ? QStringLiteral(" \u00b7 ") + *areaText : QString());
    clearResults();
    render();
    co_await moveThenExplore(*coordinate);
}

// Opens the sheet for a place, one at a time. A second tap while a sheet is open, or a pin
// selected while the screen is hidden, does nothing. The place is a copy, so new results can
// replace the list while the sheet is up.
QCoro::Task<> MapScreen::openPlace(MapPlace place)
{
    if (m_sheetOpen || !isVisible())
        co_return;
    QPointer<MapScreen> self(this);
    // Set before the wait, since a quick second tap can arrive while show() is still running.
    m_sheetOpen = true;
    co_await PlaceSheet::show(this, m_context, std::move(place), m_selectedStopId);
    if (self)
        m_sheetOpen = false;
}

// Builds the full set of pins for setAnnotations(), trip pins first and then search results. The
// callbacks may run long after this call, so they hold copies of their pin or place and a guarded
// pointer to the screen, not references into the lists.
std::vector<MKPointAnnotation> MapScreen::annotations()
{
    std::vector<MKPointAnnotation> out;
    QPointer<MapScreen> self(this);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    for (const TripPin &pin : m_pins) {
        const auto coordinate = mapCoordinate(pin.lat, pin.lng);
        if (!coordinate)
            continue;
        // Stops, and kinds not named below, keep this tint and glyph.
        QRgb tint = theme::primary;
        QString glyph = QStringLiteral("mappin");
        if (pin.kind == u"Stay") {
            tint = kStayGreen;
            glyph = QStringLiteral("house.fill");
        } else if (pin.kind == u"Activity") {
            tint = kActivityBlue;
            glyph = QStringLiteral("star.fill");
        }
        MKPointAnnotation::Options options;
        options.title = pin.title;
        options.subtitle = pin.subtitle;
        options.onSelect = [self, pin] {
            // The map can report a selection after the screen is gone or while another screen
            // covers it.
            if (!self || !self->isVisible())
                return;
            self->m_selectedPin = pin;
            self->render();
        };
        out.emplace_back(cartobridge::MapItemId(cartobridge::MapItemKind::pointAnnotation, pin.id), *coordinate,
                         MKAnnotationIcon(QColor::fromRgba(tint), glyph, white), std::move(options));
    }
    for (int i = 0; i < m_results.size(); ++i) {
        const MapPlace &place = m_results.at(i);
        const auto coordinate = mapCoordinate(place.latitude, place.longitude);
        if (!coordinate)
            continue;
        MKPointAnnotation::Options options;
        options.title = place.name;
        options.subtitle = place.address ? place.address : place.category;
        options.onSelect = [self, place] {
            if (self)
                self->openPlace(place);
        };
        // Results have no id of their own here, so the list index serves. Skipped places still
        // count: if the second of three has no coordinate, the ids are "place-0" and "place-2".
        // The prefix sets them apart from the ids of trip pins.
        out.emplace_back(cartobridge::MapItemId(cartobridge::MapItemKind::pointAnnotation,
                                                QStringLiteral("place-") + QString::number(i)),
                         *coordinate, MKAnnotationIcon(QColor::fromRgba(kPlaceViolet), std::nullopt, white),
                         std::move(options));
    }
    return out;
}

// Brings the widgets in line with the members; callers change the members first. It can be called
// repeatedly, because the map and the stop chips are made once and the cards are rebuilt only when
// their version changes.
void MapScreen::render()
{
    renderMapArea();
    renderStopChips();
    renderScope();
    renderPinCard();
    renderExplore();
    renderResults();
}

// Chooses the page of the map box and makes the map at the first render that has a centre. After
// that the map stays in place, and each render hands it a fresh set of pins.
void MapScreen::renderMapArea()
{
    if (m_loading) {
        m_mapStack->setCurrentIndex(0);
        return;
    }
    // Past this check a missing map means that m_center is set, which the factory call below
    // relies on when it dereferences it.
    if (!m_center && !m_map) {
        m_mapStack->setCurrentIndex(1);
        return;
    }
    if (!m_map) {
        // Made once; later centre changes move it.
        m_map = m_mapFactory(cartobridge::MKMapCamera(*m_center, kCameraDistance));
        m_map->setObjectName(QStringLiteral("mapArea"));
        // Remembers where the user has moved the map, so that searchCenter() can look there in the
        // stop scope.
        connect(m_map, &MapArea::cameraMoved, this,
                [this](double latitude, double longitude) { m_cameraCenter = mapCoordinate(latitude, longitude); });
        m_mapHolder->addWidget(m_map);
    }
    m_mapStack->setCurrentIndex(2);
    m_map->setAnnotations(annotations());
}

// With a single stop there is nothing to choose, so the strip is hidden. The chips are made at the
// first render that shows them and kept; later renders only move the check.
void MapScreen::renderStopChips()
{
    const bool shown = m_stops.size() > 1;
    m_stopStrip->setVisible(shown);
    if (!shown)
        return;
    // The stretch added after the chips also counts as an item, so this is true only before the
    // first fill.
    if (m_stopChips->count() == 0) {
        for (const TripLocation &stop : m_stops) {
            QPushButton *chip = choiceChip(stop.name(), QStringLiteral("stopChip"));
            chip->setProperty("stopId", stop.id());
            connect(chip, &QPushButton::clicked, this, [this, stop] { recenterOn(stop); });
            m_stopChips->addWidget(chip);
        }
        m_stopChips->addStretch();
        fitStripHeight(m_stopStrip);
    }
    // The id, not the name, decides which chip is checked, so two stops with the same name stay
    // apart.
    for (QPushButton *chip : m_stopStrip->findChildren<QPushButton *>(QStringLiteral("stopChip")))
        chip->setChecked(m_selectedStopId && chip->property("stopId").toLongLong() == *m_selectedStopId);
}

void MapScreen::renderScope()
{
    m_nearMe->setText(m_locating && m_scope != Scope::Zip ? QStringLiteral("Locating\u2026") : QStringLiteral("Near me"));
    // Both buttons are blocked during either lookup, matching the shared m_locating guard in
    // useNearMe() and useZip().
    m_nearMe->setEnabled(!m_locating);
    m_useZip->setEnabled(!m_locating);
    m_scopeMessageLabel->setText(m_scopeMessage.value_or(QString()));
    m_scopeMessageLabel->setVisible(m_scopeMessage.has_value());
    const bool known = exploreCenter().has_value();
    m_showingNear->setText(QStringLiteral("Showing places near ") + nearLabel());
    m_showingNear->setVisible(known);
    m_searchButton->setEnabled(!m_searching);
    // Compares the chip's text with the category label. A typed search has no category, so it
    // leaves the chips unchecked.
    for (QPushButton *chip : std::as_const(m_categoryChips))
        chip->setChecked(m_activeCategory && chip->text() == *m_activeCategory);
}

void MapScreen::renderPinCard()
{
    m_pinCard->setVisible(m_selectedPin.has_value());
    if (!m_selectedPin)
        return;
    m_pinTitle->setText(m_selectedPin->title);
    // A pin with a subtitle shows its kind, a bullet and the subtitle; without one the kind stands
    // alone.
    m_pinKind->setText(m_selectedPin->subtitle ? m_selectedPin->kind + QStringLiteral(" \u2022 ") + *m_selectedPin->subtitle
                                               : m_selectedPin->kind);
}

// The section is in one of four states: no area, with a hint to add a stop; loading, with the
// spinner; loaded but empty, with the last error or a general line; or loaded, with the cards. The
// heading and these states follow every render, while the cards wait for a new version.
void MapScreen::renderExplore()
{
    const bool known = exploreCenter().has_value();
    m_exploreHeading->setText(QStringLiteral("Explore near ") + nearLabel());
    std::optional<QString> text;
    if (!known)
        text = QStringLiteral("Add a stop to this trip to explore around it.");
    else if (!m_exploring && m_explore.isEmpty())
        text = MapSearch::lastError().value_or(QStringLiteral("Nothing found nearby yet \u2014 try a search above."));
    m_exploreSpinner->setVisible(known && m_exploring);
    m_exploreText->setText(text.value_or(QString()));
    m_exploreText->setVisible(text.has_value());
    m_exploreStrip->setVisible(known && !m_exploring && !m_explore.isEmpty());
    // The cards still match m_explore, so they are kept, along with how far the strip was
    // scrolled.
    if (m_exploreShown == m_exploreVersion)
        return;
    m_exploreShown = m_exploreVersion;
    removeLayoutItems(m_exploreCards);
    for (const MapPlace &place : std::as_const(m_explore)) {
        // The card keeps its own copy of the place, as m_explore can be replaced while the card is
        // waiting to be deleted.
        auto *card = new TappableCard([this, place] { openPlace(place); });
        card->setObjectName(QStringLiteral("exploreCard"));
        card->setPadding(12);
        card->setFixedWidth(200);
        card->addWidget(iconLabel(iconForPlace(place), kPlaceViolet));
        QLabel *name = boldLabel(place.name, "exploreName");
        // Room for two lines of the wrapped name: with a line spacing of 17 the limit is 2 * 17 +
        // 2 = 36. Longer names are cut, so one of them cannot make the whole strip taller.
        name->setMaximumHeight(2 * name->fontMetrics().lineSpacing() + 2);
        card->addWidget(name);
        const auto detail = place.address ? place.address : place.category;
        if (detail) {
            QLabel *line = greyLabel(*detail, "exploreDetail");
            line->setMaximumHeight(2 * line->fontMetrics().lineSpacing() + 2);
            card->addWidget(line);
        }
        card->column()->addStretch();
        m_exploreCards->addWidget(card);
    }
    m_exploreCards->addStretch();
    // Measured after the cards are in, because the strip has a fixed height that does not follow
    // its content.
    fitStripHeight(m_exploreStrip);
}

// The section stays hidden until a search sets m_showResults. Heading, spinner and message are
// refreshed each time; the cards are rebuilt only when runSearch() or clearResults() has raised
// the version.
void MapScreen::renderResults()
{
    m_resultsSection->setVisible(m_showResults);
    m_resultsHeading->setText(QStringLiteral("Results for \u201c") + m_resultsLabel + QStringLiteral("\u201d near ") + nearLabel());
    m_resultsSpinner->setVisible(m_searching);
    std::optional<QString> text;
    // While a search is running an empty list means nothing yet, so the message waits for the
    // answer.
    if (!m_searching && m_results.isEmpty())
        text = MapSearch::lastError().value_or(QStringLiteral("No results near here for that search."));
    m_resultsText->setText(text.value_or(QString()));
    m_resultsText->setVisible(text.has_value());
    if (m_resultsShown == m_resultsVersion)
        return;
    m_resultsShown = m_resultsVersion;
    removeLayoutItems(m_resultCards);
    for (const MapPlace &place : std::as_const(m_results)) {
        // A tap centres the map on the place and opens its sheet. The move is not awaited, so the
        // sheet does not wait for the map, and without a ready map the sheet opens on its own.
        auto *card = new TappableCard([this, place] {
            if (m_map && m_map->isReady()) {
                if (const auto position = mapCoordinate(place.latitude, place.longitude))
                    m_map->setCenter(*position);
            }
            openPlace(place);
        });
        card->setObjectName(QStringLiteral("resultCard"));
        card->setPadding(12);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(iconLabel(iconForPlace(place), kPlaceViolet), 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(boldLabel(place.name, "resultName"));
        if (place.address)
            lines->addWidget(greyLabel(*place.address, "resultAddress"));
        if (place.category)
            lines->addWidget(greyLabel(*place.category, "resultCategory"));
        row->addLayout(lines, 1);
        auto *chevron = new QLabel;
        chevron->setPixmap(ui::iconPixmap(QStringLiteral("chevron_right"), 24, QColor::fromRgba(theme::muted)));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        card->column()->addLayout(row);
        m_resultCards->addWidget(card);
    }
}

// The screen is made without a parent, so whoever receives it has to place it in a parent or
// delete it.
QWidget *createMapScreen(const TripContext &context)
{
    return new MapScreen(context);
}
