/*
 * Runs the interactive map widget: it keeps one camera, turns it into a transform, and paints base
 * map, overlays, annotation views and controls through it. Camera setters go through applyCamera,
 * which limits the camera and tells the delegate, while panning moves it quietly between an
 * opening and a closing notice. Changes to annotations set dirty flags; rebuildIndex later renews
 * clusters, paint order and hit-test data, in that order, when painting or hit testing needs them.
 * The mouse handlers share the press state, by which a press ends as a drag, a pan, a hold, a
 * double click or a click.
 */
#include "platform/mapkit/mapview.h"

#include "platform/mapkit/tileloader.h"
#include "platform/mapkit/userlocationsource.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <cmath>
#include <numbers>

namespace mapkit {

namespace {

// Hard limits of the camera distance. constrained applies them after the optional zoom range, so
// they win over a wider range.
constexpr double kMinDistance = 1.0;
constexpr double kMaxDistance = 60'000'000.0;
// Pointer travel in widget pixels below which a press can still become a click.
constexpr double kDragThreshold = 4.0;

QPointF toPoint(MapPoint p)
{
    return {p.x, p.y};
}

MapPoint toMapPoint(QPointF p)
{
    return {p.x(), p.y()};
}

// The same place in the world's own copy, east-west.
MapPoint wrappedIntoWorld(MapPoint p)
{
    // Brings x into the range from 0 up to the world width: a quarter world west of the edge,
    // floor gives -1 and the result is three quarters. y is left alone, because the world does not
    // repeat north and south.
    if (std::isfinite(p.x))
        p.x -= std::floor(p.x / kWorldSize) * kWorldSize;
    return p;
}

} // namespace

MapPoint MapView::nearestCopy(MapPoint point) const
{
    // The world repeats east and west; a place is shown once, on the side the camera looks at.
    const double centre = mapPointForCoordinate(m_camera.centerCoordinate).x;
    // With the camera at 0.9 world widths and a place at 0.1, the difference of 0.8 rounds to 1
    // and the place moves to 1.1, right of the centre. Rounding keeps the result within half a
    // world of the camera.
    const double copies = std::round((centre - point.x) / kWorldSize);
    if (std::isfinite(copies))
        point.x += copies * kWorldSize;
    return point;
}

// What the map keeps per annotation, and per cluster as well. m_paintOrder and the hit cells refer
// to entries by raw pointer, so an entry must keep its address, and both must be rebuilt before
// use once an entry is destroyed.
struct MapView::AnnotationEntry
{
    std::shared_ptr<MapAnnotation> annotation;
    std::unique_ptr<AnnotationView> view;
    // Cached projection of the annotation's coordinate; annotationMoved renews it when the
    // coordinate changes.
    MapPoint point;
    std::size_t sequence = 0;
    // Position in m_paintOrder: a higher rank is painted later and so lies on top.
    std::size_t rank = 0;
    bool clustered = false;  // shown by its cluster instead
};

struct MapView::OverlayEntry
{
    std::shared_ptr<MapOverlay> overlay;
    std::unique_ptr<OverlayRenderer> renderer;
};

MapViewDelegate::~MapViewDelegate() = default;

MapAnnotation::~MapAnnotation() = default;

void MapAnnotation::setCoordinate(Coordinate coordinate)
{
    m_coordinate = coordinate;
    // Without a map the new coordinate is just stored, and is projected when the annotation is
    // added to one.
    if (m_map)
        m_map->annotationMoved(this);
}

MapView::MapView(QWidget *parent) : QWidget(parent)
{
    resize(0, 0);
    // Raster tiles of the base map arrive after the paint that asked for them.
    m_baseMap.setRepaintWanted([this] { update(); });
    setMouseTracking(false);
    setFocusPolicy(Qt::WheelFocus);
    // A single click is held back for the double-click interval, so that clicked is not emitted
    // when a second click turns it into a zoom.
    m_clickTimer.setSingleShot(true);
    m_clickTimer.setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    connect(&m_clickTimer, &QTimer::timeout, this, [this] { Q_EMIT clicked(m_pendingClick); });
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        // A press that has become a pan or a drag must not also report a hold. Setting m_held
        // makes later moves be ignored and keeps the release from counting as a click.
        if (!m_pressed || m_panning || m_dragView)
            return;
        m_held = true;
        Q_EMIT pressedAndHeld(m_pressPoint);
    });
    m_camera.centerCoordinateDistance = 20'000'000;
}

MapView::~MapView()
{
    // Annotations are shared and may outlive the map; a later setCoordinate would otherwise call
    // into a destroyed widget.
    for (const auto &entry : m_annotations)
        entry->annotation->m_map = nullptr;
}

// Camera ---------------------------------------------------------------------------------------

double MapView::mapPointsPerPixelFor(const MapCamera &camera) const
{
    return mapkit::mapPointsPerPixel(camera, height());
}

double MapView::mapPointsPerPixel() const
{
    return mapPointsPerPixelFor(m_camera);
}

QTransform MapView::transformFor(const MapCamera &camera) const
{
    return mapkit::mapToViewTransform(camera, QSizeF(size()));
}

QTransform MapView::mapToViewTransform() const
{
    return transformFor(m_camera);
}

MapRect MapView::visibleMapRect() const
{
    // mapRect returns the upright rectangle around the mapped corners, so with a turned map the
    // result is larger than what the widget shows.
    const QRectF r = mapToViewTransform().inverted().mapRect(QRectF(0, 0, width(), height()));
    return {r.x(), r.y(), r.width(), r.height()};
}

QPointF MapView::convertCoordinateToPoint(Coordinate coordinate) const
{
    return mapToViewTransform().map(toPoint(nearestCopy(mapPointForCoordinate(coordinate))));
}

Coordinate MapView::convertPointToCoordinate(QPointF point) const
{
    // The inverse can land in a copy of the world east or west of its own one, so the point is
    // wrapped before it becomes a coordinate.
    return coordinateForMapPoint(wrappedIntoWorld(toMapPoint(mapToViewTransform().inverted().map(point))));
}

// Returns the camera with its values forced into range. A distance or centre that is not finite is
// replaced by the current one, and such a heading or pitch by 0.
MapCamera MapView::constrained(MapCamera camera) const
{
    double distance = camera.centerCoordinateDistance;
    if (!std::isfinite(distance))
        distance = m_camera.centerCoordinateDistance;
    // The finite check has to come first, because std::clamp would hand a NaN through.
    if (m_zoomRange)
        distance = m_zoomRange->clamp(distance);
    camera.centerCoordinateDistance = std::clamp(distance, kMinDistance, kMaxDistance);
    Coordinate c = camera.centerCoordinate;
    if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude))
        c = m_camera.centerCoordinate;
    c.latitude = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude);
    // Brings the longitude into -180 to 180, so 190 becomes -170. This precedes the boundary
    // clamp, which then works on the reduced value.
    c.longitude = std::remainder(c.longitude, 360.0);
    if (m_boundary)
        c = m_boundary->clamp(c);
    camera.centerCoordinate = c;
    // Adding a full turn first lets a heading of -90 come out as 270.
    camera.heading = std::isfinite(camera.heading) ? std::fmod(camera.heading + 360.0, 360.0) : 0;
    camera.pitch = std::isfinite(camera.pitch) ? std::clamp(camera.pitch, 0.0, 80.0) : 0;
    return camera;
}

// Stores a new camera and reports it. During its first call the delegate still sees the old
// camera, during the later two the new one. The move itself is immediate; the animated flag is
// just passed on to the delegate.
void MapView::applyCamera(MapCamera camera, bool animated)
{
    if (m_delegate)
        m_delegate->regionWillChange(*this, animated);
    m_camera = constrained(camera);
    m_indexDirty = true;
    update();
    if (m_delegate) {
        m_delegate->visibleRegionDidChange(*this);
        m_delegate->regionDidChange(*this, animated);
    }
}

// Serves panning, where the mouse handlers send the delegate calls. Setting m_indexDirty is left
// to the caller.
void MapView::moveCameraQuietly(const MapCamera &camera)
{
    m_camera = constrained(camera);
    update();
}

void MapView::setCamera(const MapCamera &camera, bool animated)
{
    applyCamera(camera, animated);
}

void MapView::setCenterCoordinate(Coordinate center, bool animated)
{
    MapCamera camera = m_camera;
    camera.centerCoordinate = center;
    applyCamera(camera, animated);
}

void MapView::setRegion(const CoordinateRegion &region, bool animated)
{
    if (!region.isValid())
        return;
    const MapRect rect = mapRectForRegion(region);
    // A widget that has not been laid out may have no size, so a side counts as at least 1 to keep
    // the divisions finite.
    const double w = std::max(1, width()), h = std::max(1, height());
    // The larger ratio shows the whole region: 1000 by 600 map points in a 500 by 200 view give 2
    // and 3, and at 3 there is room to spare at the sides.
    const double mapPointsPerPixel = std::max(rect.width / w, rect.height / h);
    MapCamera camera = m_camera;
    camera.centerCoordinate = region.center;
    // Scale times view height is the visible height in map points, which is converted to metres at
    // the centre's latitude and then to the distance that shows it. Heading and pitch stay as they
    // are.
    camera.centerCoordinateDistance = mapPointsPerPixel * h
        / mapPointsPerMeterAtLatitude(region.center.latitude) / visibleHeightMeters(1.0);
    applyCamera(camera, animated);
}

CoordinateRegion MapView::region() const
{
    const double mpp = mapPointsPerPixel();
    const MapPoint c = mapPointForCoordinate(m_camera.centerCoordinate);
    const double halfH = height() / 2.0 * mpp, halfW = width() / 2.0 * mpp;
    // Latitude is not linear in map points, so its span comes from converting the top and bottom
    // edges. Longitude is linear: a view a quarter of the world wide spans 90 degrees, and the cap
    // of 360 applies once the world repeats.
    const Coordinate top = coordinateForMapPoint({c.x, c.y - halfH});
    const Coordinate bottom = coordinateForMapPoint({c.x, c.y + halfH});
    return {m_camera.centerCoordinate,
            {top.latitude - bottom.latitude, std::min(360.0, 2 * halfW / kWorldSize * 360.0)}};
}

void MapView::setCameraZoomRange(std::optional<CameraZoomRange> range)
{
    m_zoomRange = range;
    // The camera is applied again just when it lies outside the new range, which spares the
    // delegate a region change that alters nothing. Passing the current camera is enough, as
    // constrained reads the range stored above.
    if (m_zoomRange && m_zoomRange->clamp(m_camera.centerCoordinateDistance)
            != m_camera.centerCoordinateDistance)
        applyCamera(m_camera, false);
}

void MapView::setCameraBoundary(std::optional<CameraBoundary> boundary)
{
    m_boundary = boundary;
    if (m_boundary && !(m_boundary->clamp(m_camera.centerCoordinate) == m_camera.centerCoordinate))
        applyCamera(m_camera, false);
}

// Look and flags -------------------------------------------------------------------------------

void MapView::setPreferredConfiguration(const MapConfiguration &configuration)
{
    m_configuration = configuration;
    update();
}

void MapView::setShowsCompass(bool on)
{
    m_showsCompass = on;
    update();
}

void MapView::setShowsScale(bool on)
{
    m_showsScale = on;
    update();
}

void MapView::setShowsUserLocation(bool on)
{
    m_showsUserLocation = on;
    // The view is made on first use and kept when the location is switched off, so switching it on
    // again reuses it.
    if (on && !m_userLocationView) {
        m_userLocationView = std::make_unique<UserLocationView>();
        m_userLocationView->setAnnotation(std::make_shared<UserLocationAnnotation>());
    }
    // A position the source already knows is shown at once.
    if (on)
        userLocationChanged();
    update();
}

void MapView::setShowsUserTrackingButton(bool on)
{
    m_showsTrackingButton = on;
    update();
}

void MapView::setUserTrackingMode(UserTrackingMode mode, bool animated)
{
    if (mode == m_trackingMode)
        return;
    // Stored before the delegate is told, so that a delegate reading the mode back gets the new
    // one.
    m_trackingMode = mode;
    if (m_delegate)
        m_delegate->userTrackingModeDidChange(*this, mode, animated);
    // Following starts from the position already known, if there is one; later ones arrive through
    // userLocationChanged.
    if (mode == UserTrackingMode::Follow && m_locationSource) {
        if (const auto here = m_locationSource->location())
            setCenterCoordinate(*here, animated);
    }
    update();
}

// Called when the user starts to pan. Zooming leaves the mode alone, so the next position centres
// the map again.
void MapView::stopTrackingByUser()
{
    if (m_trackingMode != UserTrackingMode::None)
        setUserTrackingMode(UserTrackingMode::None, true);
}

void MapView::setUserLocationSource(UserLocationSource *source)
{
    // Drops the old source's connections to this map, or its positions would go on triggering
    // updates here.
    if (m_locationSource)
        m_locationSource->disconnect(this);
    m_locationSource = source;
    if (!source)
        return;
    connect(source, &UserLocationSource::locationChanged, this, &MapView::userLocationChanged);
    connect(source, &UserLocationSource::failed, this, [this](const QString &message) {
        if (m_showsUserLocation && m_delegate)
            m_delegate->didFailToLocateUser(*this, message);
        update();
    });
    userLocationChanged();
}

// Asks the source for the position instead of taking it as an argument, so the setters above can
// call it without waiting for a signal.
void MapView::userLocationChanged()
{
    if (!m_locationSource)
        return;
    const auto here = m_locationSource->location();
    if (here && m_userLocationView)
        m_userLocationView->annotation()->m_coordinate = *here;
    if (here && m_trackingMode == UserTrackingMode::Follow)
        setCenterCoordinate(*here, true);
    update();
}

void MapView::setDarkAppearance(std::optional<bool> dark)
{
    m_dark = dark;
    update();
}

bool MapView::isDarkAppearance() const
{
    // An explicit choice wins; otherwise a window colour below half lightness counts as dark.
    if (m_dark)
        return *m_dark;
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

// Annotations ----------------------------------------------------------------------------------

void MapView::registerAnnotationViewClass(const QString &reuseIdentifier, ViewFactory factory)
{
    m_viewFactories.insert(reuseIdentifier, std::move(factory));
}

std::unique_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(
    const QString &reuseIdentifier, const std::shared_ptr<MapAnnotation> &annotation)
{
    // Makes a new view on each call, from the registered factory or, for an unknown identifier, as
    // a marker view carrying that identifier.
    const auto it = m_viewFactories.constFind(reuseIdentifier);
    std::unique_ptr<AnnotationView> view = it != m_viewFactories.constEnd()
        ? (*it)()
        : std::make_unique<MarkerAnnotationView>(reuseIdentifier);
    view->setAnnotation(annotation);
    return view;
}

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation> &annotation)
{
    addAnnotations({annotation});
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations)
{
    static std::size_t sequence = 0;
    for (const auto &annotation : annotations) {
        // Skips null and annotations already on this map. Repeats within the list are caught too,
        // since an annotation enters m_entryOf before the next one is looked at.
        if (!annotation || m_entryOf.contains(annotation.get()))
            continue;
        auto entry = std::make_unique<AnnotationEntry>();
        entry->annotation = annotation;
        entry->point = mapPointForCoordinate(annotation->coordinate());
        entry->sequence = sequence++;
        if (m_delegate)
            entry->view = m_delegate->viewForAnnotation(*this, annotation);
        // A delegate may decline by returning null. The fallback uses the identifier "marker", so
        // a factory registered under that name supplies the default view.
        if (!entry->view)
            entry->view = dequeueReusableAnnotationView(QStringLiteral("marker"), annotation);
        entry->view->setAnnotation(annotation);
        // From here on setCoordinate reports back to this map.
        annotation->m_map = this;
        m_entryOf.insert(annotation.get(), entry.get());
        m_annotations.push_back(std::move(entry));
    }
    m_orderDirty = m_indexDirty = m_clustersDirty = true;
    update();
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation> &annotation)
{
    removeAnnotations({annotation});
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations)
{
    bool removed = false;
    for (const auto &annotation : annotations) {
        if (!annotation || !m_entryOf.contains(annotation.get()))
            continue;
        // This comes before the entry leaves m_entryOf, because deselectAnnotation looks the view
        // up there to reset it and tell the delegate.
        if (m_selected == annotation)
            deselectAnnotation(annotation);
        // The drag holds a bare pointer to a view that is destroyed below.
        if (m_dragView && m_dragView->annotation() == annotation)
            m_dragView = nullptr;
        m_entryOf.remove(annotation.get());
        annotation->m_map = nullptr;
        removed = true;
    }
    if (!removed)
        return;
    std::erase_if(m_annotations, [this](const auto &entry) {
        return !m_entryOf.contains(entry->annotation.get());
    });
    // m_paintOrder and the hit cells still point to the erased entries; these flags have both
    // rebuilt before they are next read.
    m_orderDirty = m_indexDirty = m_clustersDirty = true;
    update();
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::annotations() const
{
    std::vector<std::shared_ptr<MapAnnotation>> out;
    out.reserve(m_annotations.size());
    for (const auto &entry : m_annotations)
        out.push_back(entry->annotation);
    return out;
}

AnnotationView *MapView::viewForAnnotation(const MapAnnotation *annotation) const
{
    const auto it = m_entryOf.constFind(annotation);
    if (it != m_entryOf.constEnd())
        return (*it)->view.get();
    // Clusters are not entered in m_entryOf, so they are searched one by one.
    for (const auto &cluster : m_clusters)
        if (cluster->annotation.get() == annotation)
            return cluster->view.get();
    return nullptr;
}

std::vector<std::shared_ptr<ClusterAnnotation>> MapView::clusterAnnotations() const
{
    rebuildIndex();
    std::vector<std::shared_ptr<ClusterAnnotation>> out;
    for (const auto &cluster : m_clusters)
        out.push_back(std::static_pointer_cast<ClusterAnnotation>(cluster->annotation));
    return out;
}

// Marks everything derived from a view as stale: its priority decides order and grouping, its
// frame decides overlap and hit reach, and its identifier decides what it may cluster with.
void MapView::annotationViewChanged()
{
    m_orderDirty = m_indexDirty = m_clustersDirty = true;
    update();
}

void MapView::annotationMoved(MapAnnotation *annotation)
{
    // An annotation without an entry yields null and is ignored. The order flag is not needed,
    // since order depends on priority and not on position.
    if (AnnotationEntry *entry = m_entryOf.value(annotation)) {
        entry->point = mapPointForCoordinate(annotation->coordinate());
        m_indexDirty = m_clustersDirty = true;
        update();
    }
}

void MapView::rebuildIndex() const
{
    const double scale = mapPointsPerPixel();
    // Clusters depend on the zoom, so the scale is cut into steps of a quarter of a doubling: 1
    // gives step 0, 1.5 gives 2 and 2 gives 4. Grouping is redone when the step changes, not on
    // every small zoom.
    const long scaleStep = std::isfinite(scale) && scale > 0 ? std::lround(std::log2(scale) * 4) : 0;
    if (m_clustersDirty || scaleStep != m_clusterScaleStep) {
        // Cleared before the rebuild, so that a change the delegate makes while supplying a
        // cluster's view marks the clusters dirty again instead of being lost.
        m_clustersDirty = false;
        m_clusterScaleStep = scaleStep;
        // NOTE: clusters are part of what the map shows, brought up to date lazily by the paint
        // or hit test that needs them; making one asks the delegate for its view.
        if (const_cast<MapView *>(this)->rebuildClusters(scale))
            m_orderDirty = m_indexDirty = true;
    }
    if (m_orderDirty) {
        m_paintOrder.clear();
        m_paintOrder.reserve(m_annotations.size() + m_clusters.size());
        for (const auto &entry : m_annotations)
            if (!entry->clustered)
                m_paintOrder.push_back(entry.get());
        for (const auto &cluster : m_clusters)
            m_paintOrder.push_back(cluster.get());
        // A stable sort keeps the order of insertion among equal priorities, with clusters above
        // single annotations because they were appended last.
        std::stable_sort(m_paintOrder.begin(), m_paintOrder.end(),
                         [](const AnnotationEntry *a, const AnnotationEntry *b) {
                             return a->view->zPriority < b->view->zPriority;
                         });
        // Ranks let annotationViewAt compare entries from different cells without searching the
        // paint order.
        for (std::size_t i = 0; i < m_paintOrder.size(); ++i)
            m_paintOrder[i]->rank = i;
        m_orderDirty = false;
    }
    if (m_indexDirty) {
        m_largestViewExtent = 0;
        for (const AnnotationEntry *entry : m_paintOrder) {
            const QRectF frame = entry->view->frameAt({});
            // Bounds how far a view reaches from its anchor in whatever direction the map is
            // turned. A frame from -15 to 15 across and -40 to 0 down gives 40, and times the
            // square root of two about 56.6, which covers its far corner at 42.7.
            const double extent = std::max({std::abs(frame.left()), std::abs(frame.right()),
                                            std::abs(frame.top()), std::abs(frame.bottom())});
            m_largestViewExtent = std::max(m_largestViewExtent, extent * std::numbers::sqrt2);
        }
        // Zero never equals a real cell size, which is at least 1, so the next hit test refills
        // the cells.
        m_hitCellSize = 0;
        m_indexDirty = false;
    }
}

namespace {

std::uint64_t hitCellKey(std::int64_t column, std::int64_t row)
{
    // The column takes the upper half and the row the lower. The row is cut to 32 unsigned bits
    // first, or the sign bits of a negative row would spill over the column.
    return (static_cast<std::uint64_t>(column) << 32) ^ static_cast<std::uint32_t>(row);
}

std::int64_t hitCellOf(double mapCoordinate, double cellSize)
{
    // Floor, unlike truncation, keeps the cells equally wide around zero: -0.5 falls into cell -1,
    // not 0.
    return static_cast<std::int64_t>(std::floor(mapCoordinate / cellSize));
}

} // namespace

void MapView::rebuildHitCells(double cellSize) const
{
    // An entry is filed under the one cell of its anchor, so a lookup must also visit neighbouring
    // cells from which a view can reach over.
    m_hitCells.clear();
    m_hitCellSize = cellSize;
    // Topmost first within each cell, so a hit test can stop at a cell's first hit.
    for (auto it = m_paintOrder.rbegin(); it != m_paintOrder.rend(); ++it) {
        AnnotationEntry *entry = *it;
        m_hitCells[hitCellKey(hitCellOf(entry->point.x, cellSize), hitCellOf(entry->point.y, cellSize))]
            .push_back(entry);
    }
}

// Groups annotations whose frames overlap at this scale and shows each group of two or more as a
// cluster. Returns true if there were clusters before or there are some now, since in both cases
// the paint order has to be built again.
bool MapView::rebuildClusters(double scale)
{
    const bool hadClusters = !m_clusters.empty();
    for (const auto &entry : m_annotations)
        entry->clustered = false;

    // Candidates, the highest priority first: each starts a group unless it overlaps the first
    // view of a group of its identifier.
    std::vector<AnnotationEntry *> candidates;
    double extent = 0;
    for (const auto &entry : m_annotations) {
        const AnnotationView &view = *entry->view;
        // Views without an identifier, invisible ones and the selected annotation stay out of
        // clusters.
        if (!view.clusteringIdentifier || view.hidden || !(view.alphaValue > 0) || entry->annotation == m_selected)
            continue;
        candidates.push_back(entry.get());
        const QSizeF size = view.frameAt({}).size();
        extent = std::max({extent, size.width(), size.height()});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const AnnotationEntry *a, const AnnotationEntry *b) {
        return a->view->zPriority > b->view->zPriority;
    });
    struct Group
    {
        AnnotationEntry *first;
        std::vector<AnnotationEntry *> members;
    };
    std::vector<Group> groups;
    // Cells are as wide as the largest candidate frame in map points: 40 pixels at 2 map points
    // per pixel give 80. Two frames of the same shape that overlap then have anchors at most one
    // cell apart, so the three by three search below finds them.
    const double cellSize = std::max(extent * scale, 1.0);
    const auto frameOf = [scale](const AnnotationEntry *entry) {
        const QRectF f = entry->view->frameAt({});
        return QRectF(entry->point.x + f.x() * scale, entry->point.y + f.y() * scale, f.width() * scale,
                      f.height() * scale);
    };
    // Group indices by identifier and cell of their first view's point.
    std::map<std::pair<QString, std::pair<std::int64_t, std::int64_t>>, std::vector<std::size_t>> cells;
    for (AnnotationEntry *entry : candidates) {
        // At such a scale the loop ends at the first candidate, so no groups form and annotations
        // are shown singly.
        if (!std::isfinite(cellSize) || cellSize >= kWorldSize)
            break;
        const QString &identifier = *entry->view->clusteringIdentifier;
        const std::int64_t column = hitCellOf(entry->point.x, cellSize);
        const std::int64_t row = hitCellOf(entry->point.y, cellSize);
        const QRectF frame = frameOf(entry);
        Group *joined = nullptr;
        for (std::int64_t c = column - 1; c <= column + 1 && !joined; ++c) {
            for (std::int64_t r = row - 1; r <= row + 1 && !joined; ++r) {
                const auto cell = cells.find({identifier, {c, r}});
                if (cell == cells.end())
                    continue;
                for (const std::size_t g : cell->second) {
                    // The comparison is with the group's first view and not its later members, so
                    // a chain of overlapping views does not grow into one large group.
                    if (frameOf(groups[g].first).intersects(frame)) {
                        joined = &groups[g];
                        break;
                    }
                }
            }
        }
        if (joined) {
            joined->members.push_back(entry);
        } else {
            // The size before the push is the new group's index. Indices stay valid while the
            // vector grows, which pointers to its elements would not.
            cells[{identifier, {column, row}}].push_back(groups.size());
            groups.push_back({entry, {entry}});
        }
    }

    // A group that is the same set as a cluster already shown keeps that cluster (and its
    // selection); the others are made anew.
    std::vector<std::unique_ptr<AnnotationEntry>> previous = std::move(m_clusters);
    m_clusters.clear();
    for (Group &group : groups) {
        if (group.members.size() < 2)
            continue;
        std::vector<std::shared_ptr<MapAnnotation>> members;
        double x = 0, y = 0;
        for (AnnotationEntry *member : group.members) {
            member->clustered = true;
            members.push_back(member->annotation);
            x += member->point.x;
            y += member->point.y;
        }
        const auto same = std::find_if(previous.begin(), previous.end(), [&](const auto &cluster) {
            // Slots whose cluster was taken over are null and skipped. The vectors compare element
            // by element, so the order of members counts too; it follows priority, then insertion.
            return cluster && static_cast<const ClusterAnnotation &>(*cluster->annotation).memberAnnotations() == members;
        });
        if (same != previous.end()) {
            m_clusters.push_back(std::move(*same));
            continue;
        }
        auto entry = std::make_unique<AnnotationEntry>();
        // The cluster stands at the mean of its members: 10 and 20 give 15. This must come before
        // members is moved away in the next statement.
        entry->point = {x / double(members.size()), y / double(members.size())};
        entry->annotation = std::make_shared<ClusterAnnotation>(coordinateForMapPoint(entry->point), std::move(members));
        if (m_delegate)
            entry->view = m_delegate->viewForAnnotation(*this, entry->annotation);
        if (!entry->view)
            entry->view = dequeueReusableAnnotationView(QStringLiteral("marker"), entry->annotation);
        entry->view->setAnnotation(entry->annotation);
        m_clusters.push_back(std::move(entry));
    }
    for (const auto &gone : previous) {
        // Whatever is left in previous is about to vanish. The selection is cleared by hand,
        // because deselectAnnotation would no longer find the view in m_clusters.
        if (gone && gone->annotation == m_selected) {
            m_selected.reset();
            gone->view->selected = false;
            if (m_delegate)
                m_delegate->didDeselectAnnotationView(*this, *gone->view);
        }
    }
    return hadClusters || !m_clusters.empty();
}

AnnotationView *MapView::annotationViewAt(QPointF point) const
{
    // Tested first because render paints the user's location over the annotations.
    if (m_showsUserLocation && m_userLocationView && m_locationSource
        && m_locationSource->location()) {
        const QRectF frame = m_userLocationView->frameAt(
            convertCoordinateToPoint(m_userLocationView->annotation()->coordinate()));
        if (frame.contains(point))
            return m_userLocationView.get();
    }
    rebuildIndex();
    if (m_paintOrder.empty())
        return nullptr;
    const QTransform toView = mapToViewTransform();
    const MapPoint at = wrappedIntoWorld(toMapPoint(toView.inverted().map(point)));
    // The farthest an anchor can be from a click its view still holds, in map points. The cap of
    // one world width bounds the search when zoomed far out.
    const double reach = std::min(m_largestViewExtent * mapPointsPerPixel(), kWorldSize);
    // Nothing stands north or south of the world (the checks also keep the cell numbers in range).
    if (!std::isfinite(reach) || !std::isfinite(at.x) || !(at.y >= -reach && at.y <= kWorldSize + reach))
        return nullptr;
    // Cells of a power of two no smaller than the reach: the click's neighbourhood spans at most
    // three by three of them, and the cells change only when the scale halves or doubles.
    const double cellSize = std::exp2(std::ceil(std::log2(std::max(reach, 1.0))));
    // A reach of 300 gives cells of 512 and one of 400 does too, so small zooms reuse the cells.
    if (cellSize != m_hitCellSize)
        rebuildHitCells(cellSize);
    // Columns wrap around the world, so a click beside the antimeridian finds pins across it.
    const auto columns = static_cast<std::int64_t>(kWorldSize / cellSize);
    using Run = std::pair<std::vector<AnnotationEntry *>::const_iterator, std::vector<AnnotationEntry *>::const_iterator>;
    std::vector<Run> runs;
    std::vector<std::uint64_t> keys;
    for (std::int64_t column = hitCellOf(at.x - reach, cellSize); column <= hitCellOf(at.x + reach, cellSize);
         ++column) {
        for (std::int64_t row = hitCellOf(at.y - reach, cellSize); row <= hitCellOf(at.y + reach, cellSize);
             ++row) {
            // Of 8 columns, column -1 becomes 7.
            const std::uint64_t key = hitCellKey((column % columns + columns) % columns, row);
            // With few columns the wrapped ones coincide: of 2 columns, -1 and 1 are the same
            // cell, which must not enter the merge twice.
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                continue;
            keys.push_back(key);
            if (const auto cell = m_hitCells.find(key); cell != m_hitCells.end())
                runs.emplace_back(cell->second.cbegin(), cell->second.cend());
        }
    }
    // The cells' lists merged topmost first: the first view that holds the point is the answer,
    // so where pins are dense only a few are looked at.
    const AnnotationEntry *best = nullptr;
    while (!best) {
        Run *top = nullptr;
        // The lists are ordered topmost first, so the highest rank still unseen stands at the head
        // of one of them.
        for (Run &run : runs)
            if (run.first != run.second && (!top || (*run.first)->rank > (*top->first)->rank))
                top = &run;
        if (!top)
            break;
        const AnnotationEntry *entry = *top->first++;
        // Hidden views stay in the cells and are passed over here, leaving the click to the view
        // beneath.
        if (entry->view->hidden || !(entry->view->alphaValue > 0))
            continue;
        // The cells are a coarse filter. What decides is the frame at the place where render
        // paints the view, hence the same nearestCopy.
        if (entry->view->frameAt(toView.map(toPoint(nearestCopy(entry->point)))).contains(point))
            best = entry;
    }
    return best ? best->view.get() : nullptr;
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool)
{
    if (!annotation || m_selected == annotation)
        return;
    // An annotation that is neither on the map nor a current cluster has no view and cannot be
    // selected.
    AnnotationView *view = viewForAnnotation(annotation.get());
    if (!view)
        return;
    // The copy matters: deselectAnnotation resets m_selected, and a reference to that member would
    // turn null halfway through the call.
    if (const auto previous = m_selected)
        deselectAnnotation(previous);
    m_selected = annotation;
    view->selected = true;
    m_indexDirty = true;
    // The selected annotation leaves its cluster; a selected cluster stays as it is.
    if (!dynamic_cast<const ClusterAnnotation *>(annotation.get()))
        m_clustersDirty = true;
    update();
    if (m_delegate)
        m_delegate->didSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool)
{
    if (!annotation || m_selected != annotation)
        return;
    // Cleared even if no view is found, so the selection cannot stay on something the map no
    // longer shows.
    m_selected.reset();
    AnnotationView *view = viewForAnnotation(annotation.get());
    if (!view)
        return;
    view->selected = false;
    m_indexDirty = true;
    // Once deselected, the annotation may join a cluster again.
    if (!dynamic_cast<const ClusterAnnotation *>(annotation.get()))
        m_clustersDirty = true;
    update();
    if (m_delegate)
        m_delegate->didDeselectAnnotationView(*this, *view);
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const
{
    if (m_selected)
        return {m_selected};
    return {};
}

// Overlays -------------------------------------------------------------------------------------

void MapView::addOverlay(const std::shared_ptr<MapOverlay> &overlay, OverlayLevel level)
{
    insertOverlay(overlay, m_overlays[static_cast<int>(level)].size(), level);
}

void MapView::insertOverlay(const std::shared_ptr<MapOverlay> &overlay, std::size_t index,
                            OverlayLevel level)
{
    // An overlay is on the map once across both levels; adding it again changes neither its level
    // nor its position.
    if (!overlay || m_overlayEntryOf.contains(overlay.get()))
        return;
    auto entry = std::make_unique<OverlayEntry>();
    entry->overlay = overlay;
    if (m_delegate)
        entry->renderer = m_delegate->rendererForOverlay(*this, overlay);
    if (!entry->renderer)
        entry->renderer = std::make_unique<OverlayRenderer>(overlay);
    // The loader is made with the first tile overlay and shared by later ones. Its signal repaints
    // the map when a tile comes in.
    if (dynamic_cast<const TileOverlay *>(overlay.get()) && !m_tiles) {
        m_tiles = new TileLoader(nullptr, this);
        connect(m_tiles, &TileLoader::tileLoaded, this, qOverload<>(&QWidget::update));
    }
    auto &list = m_overlays[static_cast<int>(level)];
    m_overlayEntryOf.insert(overlay.get(), entry.get());
    // An index past the end appends: 9 in a list of 3 becomes 3.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())),
                std::move(entry));
    update();
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay> &overlay)
{
    removeOverlays({overlay});
}

void MapView::removeOverlays(const std::vector<std::shared_ptr<MapOverlay>> &overlays)
{
    bool removed = false;
    // Null and unknown overlays remove nothing. Leaving the hash first gives the erase below its
    // test, which looks for entries that are no longer in it.
    for (const auto &overlay : overlays)
        removed |= overlay && m_overlayEntryOf.remove(overlay.get()) > 0;
    if (!removed)
        return;
    for (auto &list : m_overlays) {
        std::erase_if(list, [this](const auto &entry) {
            return !m_overlayEntryOf.contains(entry->overlay.get());
        });
    }
    update();
}

std::vector<std::shared_ptr<MapOverlay>> MapView::overlaysInLevel(OverlayLevel level) const
{
    std::vector<std::shared_ptr<MapOverlay>> out;
    for (const auto &entry : m_overlays[static_cast<int>(level)])
        out.push_back(entry->overlay);
    return out;
}

std::vector<std::shared_ptr<MapOverlay>> MapView::overlays() const
{
    auto out = overlaysInLevel(OverlayLevel::AboveRoads);
    const auto above = overlaysInLevel(OverlayLevel::AboveLabels);
    out.insert(out.end(), above.begin(), above.end());
    return out;
}

OverlayRenderer *MapView::rendererForOverlay(const MapOverlay *overlay) const
{
    const auto it = m_overlayEntryOf.constFind(overlay);
    return it == m_overlayEntryOf.constEnd() ? nullptr : (*it)->renderer.get();
}

// Painting -------------------------------------------------------------------------------------

void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    render(painter);
}

// Draws bottom to top: base map, both overlay levels, annotations by rank, the selected one's
// callout, the user's location, then the controls. Hit testing follows the same order in reverse,
// so a change here has to be matched there.
void MapView::render(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toView = mapToViewTransform();
    const double mpp = mapPointsPerPixel();
    BaseMapStyle style;
    style.kind = m_configuration.kind == MapKind::Hybrid ? BaseMapKind::Hybrid
        : m_configuration.kind == MapKind::Imagery        ? BaseMapKind::Imagery
                                                          : BaseMapKind::Standard;
    style.dark = isDarkAppearance();
    m_baseMap.paint(painter, {size(), toView, mpp}, style);

    const MapRect visible = visibleMapRect();
    // The margin of 64 pixels keeps overlays whose strokes reach past their geometric bounds from
    // vanishing at the edge.
    const MapRect cull = visible.outset(64 * mpp);
    // Overlays are drawn in the world's own copy and, beside the antimeridian, in the copy east
    // or west of it that the view shows.
    for (const auto &list : m_overlays) {
        for (const auto &entry : list) {
            for (const double shift : {0.0, -kWorldSize, kWorldSize}) {
                // If the view runs from -10 to 90, an overlay 5 short of the world's east edge is
                // found with a shift of minus one world and drawn at -5.
                if (!entry->overlay->intersectsMapRect({cull.x - shift, cull.y, cull.width, cull.height}))
                    continue;
                // The shift acts in map points, before toView. The visible rectangle moves the
                // opposite way, so the renderer gets it in the overlay's own coordinates.
                const MapDrawContext context{QTransform::fromTranslate(shift, 0) * toView, mpp,
                                             {visible.x - shift, visible.y, visible.width, visible.height}, m_tiles, 1};
                entry->renderer->draw(painter, context);
            }
        }
    }

    // Has to run before m_paintOrder is read, and may call the delegate for cluster views in the
    // middle of a paint.
    rebuildIndex();
    const QRectF viewRect = QRectF(rect()).adjusted(-64, -64, 64, 64);
    const AnnotationView *selectedView = nullptr;
    QRectF selectedFrame;
    for (const AnnotationEntry *entry : m_paintOrder) {
        const AnnotationView &view = *entry->view;
        if (view.hidden || !(view.alphaValue > 0))
            continue;
        const QPointF at = toView.map(toPoint(nearestCopy(entry->point)));
        // Anchors up to 64 pixels outside the widget still count, because a view can reach back in
        // from there.
        if (!viewRect.contains(at))
            continue;
        const QRectF frame = view.frameAt(at);
        if (view.alphaValue < 1)
            painter.setOpacity(view.alphaValue);
        view.paint(painter, frame);
        if (view.alphaValue < 1)
            painter.setOpacity(1);
        // The callout waits for the end of the loop, so that views of higher rank do not cover it.
        if (view.selected) {
            selectedView = &view;
            selectedFrame = frame;
        }
    }
    if (selectedView)
        paintCallout(painter, *selectedView, selectedFrame);
    if (m_showsUserLocation && m_userLocationView && m_locationSource
        && m_locationSource->location()) {
        m_userLocationView->paint(
            painter, m_userLocationView->frameAt(
                         convertCoordinateToPoint(m_userLocationView->annotation()->coordinate())));
    }
    paintControls(painter);
}

void MapView::paintCallout(QPainter &painter, const AnnotationView &view, const QRectF &frame)
{
    if (!view.canShowCallout || !view.annotation())
        return;
    const auto title = view.annotation()->title();
    if (!title || title->isEmpty())
        return;
    const auto subtitle = view.annotation()->subtitle();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF titleMetrics(bold), metrics(font());
    double w = titleMetrics.horizontalAdvance(*title);
    double h = titleMetrics.height();
    if (subtitle && !subtitle->isEmpty()) {
        w = std::max(w, metrics.horizontalAdvance(*subtitle));
        h += metrics.height();
    }
    // Pads the text by 10 pixels at the sides and 6 above and below. With h of 30 and a frame top
    // of 100 the box runs from 50 to 92, a gap of 8 before calloutOffset is added.
    const QRectF box(frame.center().x() - w / 2 - 10 + view.calloutOffset.x(),
                     frame.top() - h - 20 + view.calloutOffset.y(), w + 20, h + 12);
    painter.save();
    const bool dark = isDarkAppearance();
    painter.setPen(QColor(0, 0, 0, 40));
    painter.setBrush(dark ? QColor(0x2c, 0x2c, 0x2e) : Qt::white);
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(bold);
    painter.setPen(dark ? Qt::white : Qt::black);
    painter.drawText(box.adjusted(10, 6, -10, -6), Qt::AlignLeft | Qt::AlignTop, *title);
    if (subtitle && !subtitle->isEmpty()) {
        painter.setFont(font());
        painter.setPen(dark ? QColor(0xa0, 0xa0, 0xa5) : QColor(0x6e, 0x6e, 0x73));
        painter.drawText(box.adjusted(10, 6 + titleMetrics.height(), -10, -6),
                         Qt::AlignLeft | Qt::AlignTop, *subtitle);
    }
    painter.restore();
}

// Painting and the release handler share this rectangle, so the drawn button and the clickable one
// agree: 32 pixels square, 10 from the right and bottom edges.
QRectF MapView::trackingButtonRect() const
{
    return {width() - 42.0, height() - 42.0, 32, 32};
}

void MapView::paintControls(QPainter &painter)
{
    const bool dark = isDarkAppearance();
    const QColor panel = dark ? QColor(0x2c, 0x2c, 0x2e, 230) : QColor(255, 255, 255, 230);
    const QColor ink = dark ? QColor(0xf2, 0xf2, 0xf7) : QColor(0x1c, 0x1c, 0x1e);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_showsCompass) {
        const QPointF c(width() - 26.0, 26.0);
        painter.setPen(QColor(0, 0, 0, 40));
        painter.setBrush(panel);
        painter.drawEllipse(c, 16, 16);
        painter.save();
        painter.translate(c);
        // Turned against the heading: with the camera facing east, at 90, the red needle points
        // left.
        painter.rotate(-m_camera.heading);
        QPainterPath north, south;
        north.moveTo(0, -12);
        north.lineTo(4, 0);
        north.lineTo(-4, 0);
        north.closeSubpath();
        south.moveTo(0, 12);
        south.lineTo(4, 0);
        south.lineTo(-4, 0);
        south.closeSubpath();
        painter.fillPath(north, QColor(0xff, 0x3b, 0x30));
        painter.fillPath(south, ink.lighter(dark ? 60 : 250));
        painter.restore();
    }
    if (m_showsScale && height() > 0) {
        // A round length that fits in about 100 points.
        const double metresPerPoint = mapPointsPerPixel()
            / mapPointsPerMeterAtLatitude(m_camera.centerCoordinate.latitude);
        const double target = metresPerPoint * 100;
        // Rounds down to 1, 2 or 5 times a power of ten. At 3.7 metres per point the target is 370
        // and the magnitude 100; of the steps just 2 fits, so the bar stands for 200 metres and is
        // about 54 points long.
        const double magnitude = std::pow(10.0, std::floor(std::log10(target)));
        double length = magnitude;
        for (double step : {2.0, 5.0, 10.0}) {
            if (magnitude * step <= target)
                length = magnitude * step;
        }
        const double points = length / metresPerPoint;
        const QString label = length >= 1000 ? QString::number(length / 1000) + QStringLiteral(" km")
                                             : QString::number(length) + QStringLiteral(" m");
        const QPointF origin(12, height() - 14.0);
        painter.setPen(QPen(ink, 2));
        painter.drawLine(origin, origin + QPointF(points, 0));
        painter.drawLine(origin, origin - QPointF(0, 5));
        painter.drawLine(origin + QPointF(points, 0), origin + QPointF(points, -5));
        painter.drawText(QRectF(origin.x(), origin.y() - 20, 200, 16), Qt::AlignLeft, label);
    }
    if (m_showsTrackingButton) {
        const QRectF r = trackingButtonRect();
        painter.setPen(QColor(0, 0, 0, 40));
        painter.setBrush(panel);
        painter.drawRoundedRect(r, 6, 6);
        QPainterPath arrow;
        const QPointF c = r.center();
        arrow.moveTo(c + QPointF(8, -8));
        arrow.lineTo(c + QPointF(-9, -1));
        arrow.lineTo(c + QPointF(-1, 1));
        arrow.lineTo(c + QPointF(1, 9));
        arrow.closeSubpath();
        if (m_trackingMode == UserTrackingMode::Follow)
            painter.fillPath(arrow, QColor(0, 122, 255));
        else {
            painter.setPen(QPen(QColor(0, 122, 255), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(arrow);
        }
    }
    painter.restore();
}

// Gestures -------------------------------------------------------------------------------------

void MapView::setDoubleClickInterval(int ms)
{
    // Sets how long clicked is held back. What Qt itself recognises as a double click does not
    // change.
    m_clickTimer.setInterval(ms);
}

void MapView::setPressAndHoldInterval(int ms)
{
    m_holdTimer.setInterval(ms);
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_indexDirty = true;
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    // The release handler decides by these flags what the press became, so none may be left over
    // from the gesture before.
    m_panning = false;
    m_held = false;
    m_doubleClicked = false;
    m_dragView = nullptr;
    m_pressPoint = m_lastPoint = event->position();
    m_holdTimer.start();
}

void MapView::panTo(QPointF point)
{
    const QTransform toMap = mapToViewTransform().inverted();
    // Converting both cursor positions lets the transform account for scale and rotation. On an
    // unturned map at 2 map points per pixel, dragging 10 pixels right gives -20: the centre moves
    // west and the map follows the cursor.
    const QPointF shift = toMap.map(m_lastPoint) - toMap.map(point);
    const QPointF centre = toPoint(mapPointForCoordinate(m_camera.centerCoordinate)) + shift;
    MapCamera camera = m_camera;
    camera.centerCoordinate = coordinateForMapPoint(toMapPoint(centre));
    moveCameraQuietly(camera);
    m_indexDirty = true;
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_held)
        return;
    const QPointF point = event->position();
    // The threshold guards the start of a gesture; once a pan or drag runs, the smallest movement
    // counts.
    if (!m_panning && !m_dragView && QLineF(point, m_pressPoint).length() < kDragThreshold)
        return;
    m_holdTimer.stop();
    if (!m_panning && !m_dragView) {
        // Tested where the press began, since the cursor may have left the view by the time the
        // threshold is passed.
        AnnotationView *view = annotationViewAt(m_pressPoint);
        if (view && view->draggable && view != m_userLocationView.get()) {
            m_dragView = view;
            const DragState before = view->dragState;
            view->dragState = DragState::Starting;
            if (m_delegate)
                m_delegate->annotationViewDragStateChanged(*this, *view, DragState::Starting,
                                                           before);
            view->dragState = DragState::Dragging;
        } else if (m_scrollEnabled) {
            m_panning = true;
            stopTrackingByUser();
            // Opens the region change that the release closes with regionDidChange.
            if (m_delegate)
                m_delegate->regionWillChange(*this, false);
        } else {
            return;
        }
    }
    if (m_dragView) {
        // Moving the anchor by the cursor's step, not to the cursor, preserves the offset at which
        // the view was grabbed. setCoordinate then renews the entry through annotationMoved.
        const QPointF anchor = convertCoordinateToPoint(m_dragView->annotation()->coordinate());
        m_dragView->annotation()->setCoordinate(
            convertPointToCoordinate(anchor + point - m_lastPoint));
    } else {
        panTo(point);
        if (m_delegate)
            m_delegate->visibleRegionDidChange(*this);
    }
    m_lastPoint = point;
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // The outcomes are tried in turn: drag, pan, hold or double click, tracking button, then
    // annotation. The first four end the handler, so clicked is not scheduled for them.
    m_pressed = false;
    m_holdTimer.stop();
    if (m_dragView) {
        AnnotationView *view = m_dragView;
        m_dragView = nullptr;
        view->dragState = DragState::Ending;
        if (m_delegate)
            m_delegate->annotationViewDragStateChanged(*this, *view, DragState::Ending,
                                                       DragState::Dragging);
        view->dragState = DragState::None;
        return;
    }
    if (m_panning) {
        m_panning = false;
        if (m_delegate)
            m_delegate->regionDidChange(*this, false);
        return;
    }
    // The release that follows a double click ends here; otherwise it would select again and
    // restart the click timer.
    if (m_held || m_doubleClicked) {
        m_doubleClicked = false;
        return;
    }
    const QPointF point = event->position();
    if (m_showsTrackingButton && trackingButtonRect().contains(point)) {
        setUserTrackingMode(m_trackingMode == UserTrackingMode::Follow ? UserTrackingMode::None
                                                                       : UserTrackingMode::Follow,
                            true);
        return;
    }
    AnnotationView *view = annotationViewAt(point);
    // A click on the bare map clears the selection, while one on the user's location leaves it as
    // it is.
    if (view && view != m_userLocationView.get())
        selectAnnotation(view->annotation(), true);
    else if (const auto previous = m_selected; !view && previous)
        deselectAnnotation(previous, true);
    // Selection has already happened at this point; just the signal waits for the timer.
    m_pendingClick = point;
    m_clickTimer.start();
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Withdraws the click that the first release scheduled.
    m_clickTimer.stop();
    m_holdTimer.stop();
    // Qt sends this event in place of a second press, so m_pressed is set here for the release to
    // be taken as part of the gesture.
    m_pressed = true;
    m_doubleClicked = true;
    if (m_zoomEnabled)
        zoomBy(0.5, event->position());
}

void MapView::zoomBy(double factor, QPointF around)
{
    // Keeps the place under the cursor still. At 2 map points per pixel, a cursor 100 pixels right
    // of the centre is 200 map points away; after halving the distance it is 100, so the centre
    // moves by the missing 100.
    const QPointF before = mapToViewTransform().inverted().map(around);
    MapCamera camera = m_camera;
    camera.centerCoordinateDistance *= factor;
    // Limited before measuring: at a distance limit the factor is not fully applied, and the
    // centre would otherwise shift for a zoom that does not take place.
    camera = constrained(camera);
    const QPointF after = transformFor(camera).inverted().map(around);
    const QPointF centre = toPoint(mapPointForCoordinate(camera.centerCoordinate)) + before - after;
    camera.centerCoordinate = coordinateForMapPoint(toMapPoint(centre));
    applyCamera(camera, true);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (!m_zoomEnabled || event->angleDelta().y() == 0)
        return;
    // A common wheel notch is 120 units. One notch forward multiplies the distance by about 0.71,
    // two by 0.5.
    const double steps = event->angleDelta().y() / 120.0;
    zoomBy(std::pow(2.0, -steps / 2), event->position());
    event->accept();
}

} // namespace mapkit
