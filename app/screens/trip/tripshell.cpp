/*
 * Runs the hub page of one trip around a single coroutine, load(). It fetches the graph, puts it
 * into the shared m_source and calls redraw(), which fills in the title, header and tile subtitles
 * from a fresh context. A click goes through openTile() to open(), which waits for the pushed
 * screen to close and then loads again. A tile is known by its index alone, so kTiles,
 * subtitleOf() and openTile() must keep the same order. After each await the hub may be gone,
 * which is why the coroutines check a QPointer before touching members.
 */
#include "app/screens/trip/tripshell.h"

#include "app/core/dates.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/trip/graphloader.h"
#include "app/screens/trip/tilegrid.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/screens/trip/triptile.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct Tile
{
    const char *icon;
    // Laid out as 0xAARRGGBB; the constructor reads it with fromRgba(), so the leading FF is what
    // makes the colour opaque.
    QRgb color;
    const char *title;
};

// The order of the grid; openTile() and subtitleOf() follow it.
constexpr Tile kTiles[] = {
    {"route", 0xFFFF6B57, "Itinerary"},
    {"map", 0xFF2E9E6A, "Map"},
    {"calendar_month", 0xFF5B6CFF, "Calendar"},
    {"checklist", 0xFF00897B, "Packing"},
    {"account_balance_wallet", 0xFFE0A100, "Budget"},
    {"lightbulb", 0xFFF2B600, "Ideas"},
    {"groups", 0xFF8E5BD6, "Sharing"},
    {"hotel", 0xFF3A86C8, "Lodging"},
    {"flight", 0xFF1E88E5, "Travel"},
    {"shopping_bag", 0xFFD8436E, "Shopping"},
    {"folder_open", 0xFF8D6E63, "Documents"},
    {"photo_library", 0xFFEC407A, "Photos"},
    {"medical_information", 0xFFE84E3A, "Health"},
    {"forum", 0xFF7E57C2, "Timelines"},
    {"contact_page", 0xFF26A69A, "Address Book"},
    {"account_circle", 0xFF546E7A, "Account"},
};
constexpr int kTileCount = int(std::size(kTiles));
constexpr int kMaxContentWidth = 760;

// The unit brings its own leading space, so 3 and " stops" give "3 stops". It is read as UTF-8
// because one of the units holds a bullet.
QString count(qint64 n, const char *unit)
{
    return QString::number(n) + QString::fromUtf8(unit);
}

// Takes the tile's index in kTiles. A new or moved tile needs its case changed here and in
// openTile(); an index without a case gives an empty subtitle.
QString subtitleOf(int index, const TripContext &ctx, Session &session)
{
    switch (index) {
    case 0:
        return count(ctx.countOf("locations"), " stops");
    case 1:
        return count(ctx.countOf("locations"), " locations");
    case 2:
        return count(ctx.countOf("activities"), " plans");
    case 3:
        return QStringLiteral("My list + shared");
    case 4: {
        const int n = ctx.countOf("expenses");
        return n == 0 ? QStringLiteral("No expenses yet") : count(n, " expenses");
    }
    case 5:
        return count(ctx.countOf("ideas"), " ideas");
    case 6:
        return count(ctx.countOf("members"), " member(s)");
    case 7:
        return count(ctx.countOf("stays"), " stays");
    case 8:
        return count(ctx.countOf("legs"), " legs");
    case 9: {
        const int n = ctx.countOf("shopping");
        return n == 0 ? QStringLiteral("Get-ready list") : count(n, " item(s)");
    }
    case 10:
        return count(ctx.documentCount(), " files");
    case 11: {
        const int n = ctx.countOf("albums");
        if (n == 0)
            return QStringLiteral("Group albums");
        // Two albums with 30 and 12 photos read "2 album(s) • 42 photo(s)".
        return count(n, " album(s) • ") + count(ctx.photoCount(), " photo(s)");
    }
    case 12:
        return QStringLiteral("Emergency info for the group");
    case 13: {
        const int n = ctx.unreadTimelineCount();
        return n == 0 ? QStringLiteral("Group feed & events") : count(n, " with new posts");
    }
    case 14: {
        const int n = ctx.countOf("address_book");
        return n == 0 ? QStringLiteral("Share contacts for this trip") : count(n, " contact(s)");
    }
    case 15: {
        // Comes from the session and not from the graph, so a changed name shows up at the next
        // redraw().
        const auto &user = session.user();
        return user ? user->displayName : QString();
    }
    }
    return {};
}

// The header line: dates, then the derived stops; empty when the trip has no start date.
QString headerText(const TripContext &ctx)
{
    const Trip trip = ctx.trip();
    const auto start = trip.startDate();
    // The start date alone decides: without it even known stops are not listed.
    if (!start)
        return {};
    QString text = fmtDate(start) + QStringLiteral(" → ") + fmtDate(trip.endDate());
    const auto stops = ctx.derivedLocations();
    if (!stops.empty()) {
        QStringList names;
        names.reserve(qsizetype(stops.size()));
        for (const TripLocation &stop : stops)
            names.append(stop.name());
        text += QStringLiteral("  •  ") + names.join(QStringLiteral(" → "));
    }
    return text;
}

} // namespace

TripShell::TripShell(Session &session, qint64 tripId, QWidget *parent)
    : ui::Page(parent), m_session(&session), m_tripId(tripId), m_source(std::make_shared<TripGraphSource>())
{
    setObjectName(QStringLiteral("TripShell"));
    setTitle(QStringLiteral("Trip"));

    // Every context's reload runs this hub's load while the hub is there.
    QPointer<TripShell> self(this);
    // This coroutine's capture lives in the stored function object, which must therefore outlast
    // the run; TripGraphSource::reload() sees to that by running its own copy. The QPointer is
    // needed because contexts can keep the source after the hub is destroyed.
    m_source->setLoader([self]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
    // Stands in for pull-to-refresh as well as the title bar's refresh button.
    setRefreshHandler([this] { return load(); });

    m_column = new ui::ScrollColumn;
    m_column->setObjectName(QStringLiteral("tripHubList"));
    m_column->setPadding(16);
    m_column->setSpacing(0);
    // Two columns of tiles stay card-sized on a wide window.
    m_column->setMaximumContentWidth(kMaxContentWidth);

    // The header and the gap under it show and hide together.
    m_headerBox = new QWidget;
    auto *headerLayout = new QVBoxLayout(m_headerBox);
    headerLayout->setContentsMargins(0, 0, 0, 16);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("tripHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setProperty("role", QStringLiteral("secondary"));
    m_header->setStyleSheet(QStringLiteral("font-size: 16px;"));
    m_header->setWordWrap(true);
    headerLayout->addWidget(m_header);
    m_column->addWidget(m_headerBox);

    m_grid = new TileGrid;
    m_grid->setObjectName(QStringLiteral("tileGrid"));
    for (int i = 0; i < kTileCount; ++i) {
        const Tile &entry = kTiles[i];
        auto *tile = new TripTile(QLatin1String(entry.icon), QColor::fromRgba(entry.color), QLatin1String(entry.title));
        tile->setObjectName(QStringLiteral("tile") + QString::number(i + 1));
        // The index is captured by value, as the loop variable is gone by the time of a click.
        // Object names count from 1, so index 0 is "tile1" and opens case 0.
        connect(tile, &QAbstractButton::clicked, this, [this, i] { openTile(i); });
        m_grid->addTile(tile);
    }
    m_column->addWidget(m_grid);
    m_column->addSpacing(16);

    // The panel receives a context, so m_source has to be set up before this point.
    m_people = createPeoplePanel(context());
    m_column->addWidget(m_people);
    m_column->addStretch();

    m_loader = new GraphLoader(m_column);
    m_loader->setObjectName(QStringLiteral("tripGraphLoader"));
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setBody(m_loader);

    // m_loading starts out true, so this first pass hands the loader the loading state before any
    // reply can arrive. The widgets redraw() touches must all exist by now.
    redraw();
    load();
}

TripShell::~TripShell()
{
    // Contexts may outlive the hub; their reload then ends at once.
    m_source->setLoader({});
}

// Each context shares ownership of m_source, so one handed out earlier sees later loads as well.
TripContext TripShell::context() const
{
    return TripContext(*m_session, m_tripId, m_source);
}

bool TripShell::hasGraph() const
{
    return m_source->hasGraph();
}

// Fetches the graph and keeps either the result or the failure text in locals until the hub is
// known to be still there. An empty optional after the try block means the request failed.
QCoro::Task<> TripShell::load()
{
    QPointer<TripShell> self(this);
    const std::shared_ptr<TripGraphSource> source = m_source;
    std::optional<Json> graph;
    QString failure;
    try {
        graph = co_await m_session->api().tripGraph(m_tripId);
    } catch (const std::exception &e) {
        failure = failureMessage(e);
    }
    // If the hub was destroyed or is no longer mounted, the result is dropped: the generation
    // stays as it was and loadFinished() is not emitted.
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // The order matters. replace() emits graphReplaced(), and a directly connected listener may
    // ask the hub for isLoading() or error(), so both are settled first. redraw() comes after it
    // because it reads the graph back from the source.
    m_loading = false;
    if (graph) {
        m_error.reset();
        // Screens opened from the hub hear of the new graph through the source.
        source->replace(std::move(*graph));
    } else {
        // The graph from an earlier load stays in the source, so contexts go on answering from it.
        m_error = failure;
    }
    redraw();
    Q_EMIT loadFinished();
}

QCoro::Task<> TripShell::open(QWidget *screen)
{
    QPointer<TripShell> self(this);
    auto *nav = ui::Navigator::of(this);
    if (!nav) {
        // With no navigator to take the screen, it has to be deleted here or it would leak.
        delete screen;
        co_return;
    }
    // Resumes once the pushed screen is closed; the hub itself may have been removed in the
    // meantime, hence the check that follows.
    co_await nav->push(screen);
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // Whatever the screen did, the trip may have changed on the server.
    co_await load();
}

void TripShell::openTile(int index)
{
    const TripContext ctx = context();
    QWidget *screen = nullptr;
    switch (index) {
    case 0: screen = createItineraryScreen(ctx, false); break;
    case 1: screen = createMapScreen(ctx); break;
    case 2: screen = createCalendarScreen(ctx); break;
    case 3: screen = createPackingScreen(ctx); break;
    case 4: screen = createBudgetScreen(ctx); break;
    // Ideas opens the same screen as Itinerary in case 0, told apart by the flag.
    case 5: screen = createItineraryScreen(ctx, true); break;
    case 6: screen = createSharingScreen(ctx); break;
    case 7: screen = createLodgingScreen(ctx); break;
    case 8: screen = createTravelScreen(ctx); break;
    case 9: screen = createShoppingScreen(ctx); break;
    case 10: screen = createDocumentsScreen(ctx); break;
    case 11: screen = createPhotosScreen(ctx); break;
    case 12: screen = createHealthScreen(ctx); break;
    case 13: screen = createTimelinesScreen(ctx); break;
    case 14: screen = createAddressBookScreen(ctx); break;
    case 15: screen = createAccountScreen(*m_session); break;
    }
    // An index without a case leaves the pointer null and opens nothing. The returned task can be
    // dropped, since a QCoro task starts at once and runs on without its handle.
    if (screen)
        open(screen);
}

void TripShell::redraw()
{
    const TripContext ctx = context();
    const bool loaded = m_source->hasGraph();
    setTitle(loaded ? ctx.trip().name() : QStringLiteral("Trip"));
    // Looked up by object name on each pass; a page without such a button simply skips this.
    if (auto *refresh = findChild<QToolButton *>(QStringLiteral("refreshButton")))
        refresh->setEnabled(!m_loading);

    // Once a graph is on screen, a failed reload keeps it there and says nothing.
    m_loader->setState(m_loading, loaded ? std::nullopt : m_error);
    // Before the first graph there is nothing to fill in, so the header and subtitles are left
    // untouched.
    if (!loaded)
        return;

    const QString header = headerText(ctx);
    m_header->setText(header);
    // Hiding the box and not just the label also removes the 16 pixel margin below it.
    m_headerBox->setVisible(!header.isEmpty());
    refreshTiles();
}

void TripShell::refreshTiles()
{
    const TripContext ctx = context();
    const auto &tiles = m_grid->tiles();
    // Relies on the grid returning its tiles in the order they were added, which is the order of
    // kTiles.
    for (int i = 0; i < tiles.size(); ++i)
        tiles[i]->setSubtitle(subtitleOf(i, ctx, *m_session));
}
