#pragma once

#include "app/mapsearch.h"
#include "app/screens/map/maparea.h"
#include "app/screens/map/trippins.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
namespace engine {
class BinaryMessenger;
}
namespace ui {
class Card;
class ScrollColumn;
class Spinner;
class TextField;
} // namespace ui

// The trip's map: its stops, stays and activities as pins, and places to explore and search
// around a stop, the user's location or a US ZIP code. A found place opens its place sheet.
class MapScreen final : public ui::Page
{
    Q_OBJECT
public:
    enum class Scope { Stop, NearMe, Zip };

    explicit MapScreen(const TripContext &context, QWidget *parent = nullptr);

    const TripContext &context() const { return m_context; }
    // How the map is made once the centre is known; the program's native map by default.
    void setMapAreaFactory(MapAreaFactory factory) { m_mapFactory = std::move(factory); }

    bool isLoading() const { return m_loading; }
    const std::vector<TripPin> &pins() const { return m_pins; }
    std::optional<cartobridge::CLLocationCoordinate2D> center() const { return m_center; }
    const QString &centerLabel() const { return m_centerLabel; }
    std::optional<qint64> selectedStopId() const { return m_selectedStopId; }
    Scope scope() const { return m_scope; }
    const QList<MapPlace> &explore() const { return m_explore; }
    bool isExploring() const { return m_exploring; }
    const QList<MapPlace> &results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    std::optional<QString> activeCategory() const { return m_activeCategory; }
    const std::optional<TripPin> &selectedPin() const { return m_selectedPin; }
    bool isSheetOpen() const { return m_sheetOpen; }
    MapArea *mapArea() const { return m_map; }

    // Opens the place's sheet; ignored while a sheet is open.
    QCoro::Task<> openPlace(MapPlace place);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> resolve();
    QCoro::Task<> loadExplore();
    QCoro::Task<> runSearch(QString query, std::optional<QString> categoryLabel);
    QCoro::Task<> recenterOn(TripLocation stop);
    QCoro::Task<> useNearMe();
    QCoro::Task<> useZip();
    // Moves the map (when it exists) and reloads explore, unless moving failed.
    QCoro::Task<> moveThenExplore(cartobridge::CLLocationCoordinate2D center);

    engine::BinaryMessenger *messenger() const;
    std::optional<cartobridge::CLLocationCoordinate2D> exploreCenter() const;
    cartobridge::CLLocationCoordinate2D searchCenter() const;
    QString nearLabel() const;
    // Shows the scope's results afresh: no results, no category, and no search still to answer.
    void clearResults();
    std::vector<cartobridge::MKPointAnnotation> annotations();

    void buildPanel();
    void fitMapHeight();
    void render();
    void renderMapArea();
    void renderStopChips();
    void renderScope();
    void renderPinCard();
    void renderExplore();
    void renderResults();

    TripContext m_context;
    // The dated stops when the screen opened, for the stop chips.
    std::vector<TripLocation> m_stops;
    MapAreaFactory m_mapFactory;

    bool m_loading = true;
    std::optional<cartobridge::CLLocationCoordinate2D> m_center;
    std::optional<cartobridge::CLLocationCoordinate2D> m_cameraCenter;
    QString m_centerLabel = QStringLiteral("this area");
    std::optional<qint64> m_selectedStopId;
    std::map<qint64, cartobridge::CLLocationCoordinate2D> m_stopCoords;
    std::map<qint64, QString> m_stopLabels;
    std::vector<TripPin> m_pins;
    Scope m_scope = Scope::Stop;
    std::optional<cartobridge::CLLocationCoordinate2D> m_scopeCenter;
    QString m_scopeLabel;
    std::optional<QString> m_scopeMessage;
    bool m_locating = false;
    QList<MapPlace> m_explore;
    bool m_exploring = false;
    QList<MapPlace> m_results;
    QString m_resultsLabel;
    bool m_showResults = false;
    bool m_searching = false;
    std::optional<QString> m_activeCategory;
    std::optional<TripPin> m_selectedPin;
    bool m_sheetOpen = false;
    // Each explore and each search is numbered; only the reply to the latest one is applied.
    quint64 m_exploreRequest = 0;
    quint64 m_searchRequest = 0;
    // Bumped when a list changes, so that its cards are made again only then.
    quint64 m_exploreVersion = 0;
    quint64 m_exploreShown = ~quint64(0);
    quint64 m_resultsVersion = 0;
    quint64 m_resultsShown = ~quint64(0);

    QWidget *m_mapBox = nullptr;
    QStackedLayout *m_mapStack = nullptr;
    QVBoxLayout *m_mapHolder = nullptr;
    MapArea *m_map = nullptr;
    ui::ScrollColumn *m_panel = nullptr;
    QWidget *m_stopStrip = nullptr;
    QHBoxLayout *m_stopChips = nullptr;
    QPushButton *m_nearMe = nullptr;
    ui::TextField *m_zipField = nullptr;
    QPushButton *m_useZip = nullptr;
    QLabel *m_scopeMessageLabel = nullptr;
    QLabel *m_showingNear = nullptr;
    ui::TextField *m_searchField = nullptr;
    QPushButton *m_searchButton = nullptr;
    QList<QPushButton *> m_categoryChips;
    ui::Card *m_pinCard = nullptr;
    QLabel *m_pinTitle = nullptr;
    QLabel *m_pinKind = nullptr;
    QLabel *m_exploreHeading = nullptr;
    QLabel *m_exploreText = nullptr;
    ui::Spinner *m_exploreSpinner = nullptr;
    QWidget *m_exploreStrip = nullptr;
    QHBoxLayout *m_exploreCards = nullptr;
    QWidget *m_resultsSection = nullptr;
    QLabel *m_resultsHeading = nullptr;
    QLabel *m_resultsText = nullptr;
    ui::Spinner *m_resultsSpinner = nullptr;
    QVBoxLayout *m_resultCards = nullptr;
};
