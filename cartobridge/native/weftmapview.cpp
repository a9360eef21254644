/*
 * Drives one map view: camera moves, configuration, and clicks turned into callbacks. Moves made
 * while the view has no size are queued and replayed on a resize or before the next move. A
 * configuration is converted and checked in full before the first setter runs. Clicks go through
 * the annotation and overlay hit tests, while long presses are reported directly. The camera,
 * configuration and gesture entry points belong on the application's main thread, and the callback
 * sink may be null.
 */
#include "cartobridge/native/weftmapview.h"

#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/touchhandler.h"
#include "cartobridge/native/weftannotation.h"
#include "cartobridge/native/weftcallbacksink.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cartobridge {

namespace {

// Passes when there is no application object, since there is then no main thread to compare with.
// Q_ASSERT is compiled out of release builds, so this guards development only.
void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance()
             || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// The first forty categories exist on every supported system.
constexpr std::int64_t kNewerCategoriesFrom = 40;

// The three cases have runs of capitals that raising the first letter alone would miss: rvPark
// would end in RvPark instead of RVPark. For the rest, the enum value serves as the index into
// valueNames, so the two must stay in the same order.
QString categoryConstant(PlatformPointOfInterestCategory category)
{
    switch (category) {
    case PlatformPointOfInterestCategory::atm:
        return QStringLiteral("MKPointOfInterestCategoryATM");
    case PlatformPointOfInterestCategory::evCharger:
        return QStringLiteral("MKPointOfInterestCategoryEVCharger");
    case PlatformPointOfInterestCategory::rvPark:
        return QStringLiteral("MKPointOfInterestCategoryRVPark");
    default:
        break;
    }
    QString name = QString::fromLatin1(
        EnumTraits<PlatformPointOfInterestCategory>::valueNames.at(
            static_cast<std::size_t>(category)));
    name[0] = name[0].toUpper();
    return QStringLiteral("MKPointOfInterestCategory") + name;
}

// Swift's description of an optional double: nil, or Optional(5000.0).
QString optionalText(const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("nil");
    // NaN and the infinities are handled before the number formatting, because their text has
    // neither a point nor an e and would gain a stray .0 below.
    if (std::isnan(*value))
        return QStringLiteral("Optional(nan)");
    if (std::isinf(*value))
        return *value > 0 ? QStringLiteral("Optional(inf)") : QStringLiteral("Optional(-inf)");
    char buffer[64];
    // to_chars writes the shortest digits that read back as the same double, so 5000.0 arrives as
    // 5000 and needs the .0 added.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return QStringLiteral("Optional(") + QString::fromStdString(text) + QLatin1Char(')');
}

QString regionText(const PlatformCoordinateRegion &region)
{
    // Seventeen significant digits tell any two doubles apart, at the price of texts such as
    // 0.10000000000000001 for 0.1.
    const auto number = [](double v) { return QString::number(v, 'g', 17); };
    return QStringLiteral("MKCoordinateRegion(center: CLLocationCoordinate2D(latitude: %1, "
                          "longitude: %2), span: MKCoordinateSpan(latitudeDelta: %3, "
                          "longitudeDelta: %4))")
        .arg(number(region.center.latitude), number(region.center.longitude),
             number(region.span.latitudeDelta), number(region.span.longitudeDelta));
}

// Throws for followWithHeading, so callers must convert the mode before they change any state.
mapkit::UserTrackingMode toTrackingMode(PlatformUserTrackingMode mode)
{
    switch (mode) {
    case PlatformUserTrackingMode::none:
        return mapkit::UserTrackingMode::None;
    case PlatformUserTrackingMode::follow:
        return mapkit::UserTrackingMode::Follow;
    case PlatformUserTrackingMode::followWithHeading:
        break;
    }
    throw MapKitHostError(QStringLiteral("unsupported-platform"),
                          QStringLiteral("userTrackingMode followWithHeading is iOS only."));
}

} // namespace

const QString WeftMapView::kMarkerReuseIdentifier = QStringLiteral("WeftMarkerAnnotationView");
const QString WeftMapView::kCustomReuseIdentifier = QStringLiteral("WeftCustomAnnotationView");
const QString WeftMapView::kClusterReuseIdentifier = QStringLiteral("mapkit.cluster");

// Only the member that matches kind is set by these three makers; the other two keep their
// defaults and must not be read.
WeftMapView::CameraMove WeftMapView::CameraMove::toCamera(const mapkit::MapCamera &camera)
{
    CameraMove move;
    move.kind = Kind::camera;
    move.camera = camera;
    return move;
}

WeftMapView::CameraMove WeftMapView::CameraMove::toRegion(const mapkit::CoordinateRegion &region)
{
    CameraMove move;
    move.kind = Kind::region;
    move.region = region;
    return move;
}

WeftMapView::CameraMove WeftMapView::CameraMove::toCenter(mapkit::Coordinate center)
{
    CameraMove move;
    move.kind = Kind::center;
    move.center = center;
    return move;
}

WeftMapView::WeftMapView(QWidget *parent) : mapkit::MapView(parent)
{
    // Each factory gives its view the same identifier it is registered under; keep the two in step
    // when adding a kind of view.
    registerAnnotationViewClass(kMarkerReuseIdentifier, [] {
        return std::make_unique<mapkit::MarkerAnnotationView>(kMarkerReuseIdentifier);
    });
    registerAnnotationViewClass(kCustomReuseIdentifier, [] {
        return std::make_unique<mapkit::AnnotationView>(kCustomReuseIdentifier);
    });
    registerAnnotationViewClass(kClusterReuseIdentifier, [] {
        return std::make_unique<mapkit::MarkerAnnotationView>(kClusterReuseIdentifier);
    });
    connect(this, &MapView::clicked, this, &WeftMapView::onTap);
    connect(this, &MapView::pressedAndHeld, this, &WeftMapView::longTap);
}

WeftMapView::~WeftMapView() = default;

bool WeftMapView::hasZeroSize() const
{
    return width() == 0 && height() == 0;
}

void WeftMapView::resizeEvent(QResizeEvent *event)
{
    // The base class handles the resize first, so the queued moves are replayed on a map that has
    // already dealt with its new size.
    MapView::resizeEvent(event);
    applyPendingMoves();
}

// Camera moves ---------------------------------------------------------------------------------

void WeftMapView::moveCamera(const CameraMove &move, bool animated)
{
    assertMainThread();
    if (hasZeroSize()) {
        enqueueCameraMove(move);
        applyCameraMove(move, false);
        return;
    }
    // Older queued moves go first; replayed after this one, they would override it.
    applyPendingMoves();
    applyCameraMove(move, animated);
}

void WeftMapView::enqueueCameraMove(const CameraMove &move)
{
    assertMainThread();
    // A new move drops the queued moves it makes pointless: a camera drops everything, a region
    // drops regions and centres, a centre drops only centres. The queue therefore holds at most
    // one of each, in the order camera, region, centre. With camera, region and centre queued, a
    // new region leaves the camera followed by that region.
    std::erase_if(m_pendingMoves, [&](const CameraMove &queued) {
        switch (move.kind) {
        case CameraMove::Kind::camera:
            return true;
        case CameraMove::Kind::region:
            return queued.kind != CameraMove::Kind::camera;
        case CameraMove::Kind::center:
            return queued.kind == CameraMove::Kind::center;
        }
        return false;
    });
    m_pendingMoves.push_back(move);
}

void WeftMapView::applyPendingMoves()
{
    assertMainThread();
    if (hasZeroSize() || m_pendingMoves.empty())
        return;
    // The queue is emptied before the first move is applied, so a setter that led back here would
    // find nothing to replay a second time.
    const std::vector<CameraMove> moves = std::exchange(m_pendingMoves, {});
    for (const CameraMove &move : moves)
        applyCameraMove(move, false);
}

void WeftMapView::applyCameraMove(const CameraMove &move, bool animated)
{
    switch (move.kind) {
    case CameraMove::Kind::camera:
        setCamera(move.camera, animated);
        break;
    case CameraMove::Kind::region:
        setRegion(move.region, animated);
        break;
    case CameraMove::Kind::center:
        setCenterCoordinate(move.center, animated);
        break;
    }
}

// Configuration --------------------------------------------------------------------------------

mapkit::MapConfiguration WeftMapView::makeMapConfiguration(
    const PlatformMapConfiguration &configuration, bool excludeAllPointsOfInterest) const
{
    // The filter is built before the map kind is looked at, so an unavailable category fails even
    // for imagery, which then leaves the filter out.
    std::optional<mapkit::PointOfInterestFilter> filter;
    // The caller's flag wins over the configured filter, whose categories are then not even
    // checked.
    if (excludeAllPointsOfInterest) {
        filter = mapkit::PointOfInterestFilter::excludingAllCategories();
    } else if (const auto &wanted = configuration.pointOfInterestFilter) {
        switch (wanted->mode) {
        case PlatformPOIMode::none:
            filter = mapkit::PointOfInterestFilter::excludingAllCategories();
            break;
        case PlatformPOIMode::all:
            filter = mapkit::PointOfInterestFilter::includingAllCategories();
            break;
        case PlatformPOIMode::including:
        case PlatformPOIMode::excluding: {
            QStringList categories;
            for (const auto category : wanted->categories) {
                // Index 39 passes on any system; index 40 throws when the newer categories are
                // unavailable. One such category rejects the whole filter.
                if (enumIndex(category) >= kNewerCategoriesFrom && !m_newerCategoriesAvailable) {
                    throw MapKitHostError(
                        QStringLiteral("unavailable-poi-category"),
                        QStringLiteral("MKPointOfInterestCategory.%1 needs iOS 18 / macOS 15.")
                            .arg(QString::fromLatin1(
                                EnumTraits<PlatformPointOfInterestCategory>::valueNames.at(
                                    static_cast<std::size_t>(category)))));
                }
                categories.append(categoryConstant(category));
            }
            filter = mapkit::PointOfInterestFilter{
                wanted->mode == PlatformPOIMode::including
                    ? mapkit::PointOfInterestFilter::Mode::Including
                    : mapkit::PointOfInterestFilter::Mode::Excluding,
                categories};
            break;
        }
        }
    }

    mapkit::MapConfiguration built;
    built.elevationStyle = configuration.elevationStyle == PlatformMapElevationStyle::realistic
        ? mapkit::ElevationStyle::Realistic
        : mapkit::ElevationStyle::Flat;
    switch (configuration.kind) {
    case PlatformMapKind::standard:
        built.kind = mapkit::MapKind::Standard;
        // The emphasis style is read for the standard map only.
        if (configuration.emphasisStyle == PlatformMapEmphasisStyle::muted)
            built.emphasisStyle = mapkit::EmphasisStyle::Muted;
        break;
    case PlatformMapKind::hybrid:
        built.kind = mapkit::MapKind::Hybrid;
        break;
    case PlatformMapKind::imagery:
        built.kind = mapkit::MapKind::Imagery;
        // Imagery returns early with just its kind and elevation style; the filter and traffic
        // settings stay at their defaults.
        return built;
    }
    if (filter)
        built.pointOfInterestFilter = filter;
    built.showsTraffic = configuration.showsTraffic;
    return built;
}

void WeftMapView::applyConfiguration(const PlatformMapConfiguration &configuration)
{
    assertMainThread();
    const mapkit::MapConfiguration built = makeMapConfiguration(configuration, false);
    // Converted here, well before it is used, because it can throw and nothing may have changed by
    // then.
    const mapkit::UserTrackingMode trackingMode = toTrackingMode(configuration.userTrackingMode);

    std::optional<mapkit::CameraZoomRange> zoomRange;
    // One bound is enough to make a range, and the missing one becomes kDefault. With neither
    // given, the range stays empty.
    if (const auto &range = configuration.cameraZoomRange;
        range && (range->minCenterCoordinateDistance || range->maxCenterCoordinateDistance)) {
        zoomRange = mapkit::CameraZoomRange::make(
            range->minCenterCoordinateDistance.value_or(mapkit::CameraZoomRange::kDefault),
            range->maxCenterCoordinateDistance.value_or(mapkit::CameraZoomRange::kDefault));
        // An empty result means the bounds were refused. A minimum of 5000 without a maximum would
        // be reported as min Optional(5000.0) max nil.
        if (!zoomRange) {
            throw MapKitHostError(QStringLiteral("invalid-argument"),
                                  QStringLiteral("MapKit rejects cameraZoomRange min %1 max %2.")
                                      .arg(optionalText(range->minCenterCoordinateDistance),
                                           optionalText(range->maxCenterCoordinateDistance)));
        }
    }

    std::optional<mapkit::CameraBoundary> boundary;
    if (const auto &region = configuration.cameraBoundary) {
        boundary = mapkit::CameraBoundary::make(toRegion(*region));
        if (!boundary) {
            throw MapKitHostError(QStringLiteral("invalid-argument"),
                                  QStringLiteral("MapKit rejects cameraBoundary %1.")
                                      .arg(regionText(*region)));
        }
    }

    // Read before the stored configuration is overwritten on the next statement; afterwards the
    // old and new modes would always match.
    const std::optional<PlatformUserTrackingMode> previousMode = m_appliedConfiguration
        ? std::optional(m_appliedConfiguration->userTrackingMode)
        : std::nullopt;
    // Every check that can reject the configuration has to stay above this line, or a failure
    // would leave the new configuration recorded but not applied.
    m_appliedConfiguration = configuration;

    setPreferredConfiguration(built);
    setShowsCompass(configuration.showsCompass);
    setShowsScale(configuration.showsScale);
    setRotateEnabled(configuration.isRotateEnabled);
    setScrollEnabled(configuration.isScrollEnabled);
    setPitchEnabled(configuration.isPitchEnabled);
    setZoomEnabled(configuration.isZoomEnabled);
    setShowsUserLocation(configuration.showsUserLocation);
    setShowsUserTrackingButton(configuration.showsUserTrackingButton);
    // The mode is set only on the first configuration or when the requested mode differs from the
    // last one requested. Sending the same configuration again thus leaves alone a tracking mode
    // that has changed on the map since.
    if (!previousMode || *previousMode != configuration.userTrackingMode)
        setUserTrackingMode(trackingMode, false);
    // An absent range or boundary is passed on as empty, not skipped.
    setCameraZoomRange(zoomRange);
    setCameraBoundary(boundary);
}

std::vector<std::shared_ptr<WeftAnnotation>> WeftMapView::weftAnnotationsByZPriority() const
{
    std::vector<std::shared_ptr<WeftAnnotation>> out;
    // Annotations of other types, such as clusters, fail the cast and are left out.
    for (const auto &annotation : annotations()) {
        if (auto weft = std::dynamic_pointer_cast<WeftAnnotation>(annotation))
            out.push_back(std::move(weft));
    }
    // The sort has to be stable to keep ties in place: priorities 500, 100, 500 give the 100
    // first, then the two 500s in their earlier order.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return a->zPriority < b->zPriority;
    });
    return out;
}

// Gestures -------------------------------------------------------------------------------------

void WeftMapView::onTap(QPointF point)
{
    assertMainThread();
    WeftCallbackSink *api = m_weftApi;
    // A click on an annotation view ends here without a callback, so neither an overlay beneath it
    // nor the map reports a tap.
    if (TouchHandler::hitTestAnnotationViews(*this, point))
        return;
    TouchHandler::hitTestOverlays(api, *this, convertPointToCoordinate(point));
}

// No hit test is made, so a long press over an annotation or overlay is still reported as one on
// the map, with its coordinate.
void WeftMapView::longTap(QPointF point)
{
    assertMainThread();
    const mapkit::Coordinate coordinate = convertPointToCoordinate(point);
    if (m_weftApi)
        m_weftApi->onMapLongPress(toPlatformCoordinate(coordinate));
}

} // namespace cartobridge
