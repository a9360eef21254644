/*
 * Runs the life of an embedded native map. The constructor checks and stores the options and
 * queues the creation of the native view; once that exists, a controller is made for its id and
 * sends the initial state built from the options held by then. Later option changes are compared
 * with the previous options and passed to the controller, whose answers are not waited for. Events
 * come back through cameraMoved() and annotationSelected(), which look up the current callbacks.
 * Everything hangs on m_options and on the id table derived from it, so the two are renewed
 * together.
 */
#include "cartobridge/src/mkmapview.h"

#include "cartobridge/src/argumenterror.h"
#include "cartobridge/src/exceptions.h"
#include "cartobridge/src/internal/mapobjectupdates.h"
#include "cartobridge/src/internal/orderedset.h"
#include "cartobridge/src/mkmapviewcontrollerimpl.h"
#include "cartobridge/src/mkmapviewweftapi.h"
#include "engine/platformviewregistry.h"
#include "engine/standardmessagecodec.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMapView, "roamwell.map")

namespace cartobridge {

namespace {

// Drops annotations equal to an earlier one, as a set would.
std::vector<MKPointAnnotation> asSet(std::vector<MKPointAnnotation> annotations)
{
    OrderedSet<MKPointAnnotation> set;
    for (const MKPointAnnotation &annotation : annotations)
        set.insert(annotation);
    return set.values();
}

// Compares without regard to order. Both lists must already be free of duplicates: with equal
// sizes, finding each element of b in a then proves equality, whereas [A, B] and [A, A] would
// wrongly match.
bool setEquals(const std::vector<MKPointAnnotation> &a, const std::vector<MKPointAnnotation> &b)
{
    if (a.size() != b.size())
        return false;
    OrderedSet<MKPointAnnotation> set;
    for (const MKPointAnnotation &annotation : a)
        set.insert(annotation);
    for (const MKPointAnnotation &annotation : b) {
        if (!set.contains(annotation))
            return false;
    }
    return true;
}

// Ids key both the selection table and the annotation updates, so each may occur once. The first
// repeated id is the one reported, and kind names the option in the message.
void checkUniqueIds(const std::vector<MKPointAnnotation> &annotations, const char *kind)
{
    QSet<QString> seen;
    for (const MKPointAnnotation &annotation : annotations) {
        const QString &id = annotation.id().value();
        if (seen.contains(id)) {
            throw ArgumentError(QStringLiteral("annotations"),
                                QStringLiteral("MKMapView.") + QLatin1String(kind)
                                    + QStringLiteral(" contains two objects with id \"") + id
                                    + QLatin1Char('"'),
                                id);
        }
        seen.insert(id);
    }
}

// Refuses options the widget cannot be built with; sets are made sets first.
MKMapViewOptions checked(MKMapViewOptions options)
{
    // Equal annotations must be merged before the id check: the same annotation given twice is
    // accepted, while two different ones sharing an id are refused.
    options.annotations = asSet(std::move(options.annotations));
    checkUniqueIds(options.annotations, "annotations");
    if (!options.selectableMapFeatures.empty()) {
        throw MapKitUnsupportedPlatformException(
            QStringLiteral("MKMapView.selectableMapFeatures is iOS only and has no effect here."),
            QStringLiteral("macOS"), QStringLiteral("MKMapView.selectableMapFeatures"));
    }
    return options;
}

const engine::StandardMessageCodec &creationArgsCodec()
{
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid.
    static const engine::StandardMessageCodec codec;
    return codec;
}

} // namespace

const QString &MKMapView::viewType()
{
    static const QString type = QStringLiteral("dev.mapkit.weft/map_view");
    return type;
}

// The messenger and the registry are kept as plain pointers and not owned. The registry must
// outlive the widget, since the destructor still uses it.
MKMapView::MKMapView(engine::BinaryMessenger &messenger, engine::PlatformViewRegistry &platformViews,
                     MKMapCamera initialCamera, MKMapViewOptions options, QWidget *parent)
    : QWidget(parent)
    , m_messenger(&messenger)
    , m_platformViews(&platformViews)
    , m_initialCamera(initialCamera)
    , m_options(checked(std::move(options)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Filled before the native view is requested, so the table is ready for the first selection.
    updateDispatchTables();
    // Queued with this widget as the receiver, so Qt drops the call if the widget is destroyed
    // before the event loop reaches it.
    QMetaObject::invokeMethod(this, &MKMapView::createPlatformView, Qt::QueuedConnection);
}

MKMapView::~MKMapView()
{
    if (m_controller) {
        // Not waited for: the task keeps the controller alive until the native side answers.
        m_controller->dispose();
    }
    // Comes after the controller's dispose() has been started, and is skipped when no native view
    // was created.
    if (m_viewId)
        m_platformViews->disposeView(*m_viewId);
}

void MKMapView::createPlatformView()
{
    int64_t id = 0;
    try {
        id = m_platformViews->createView(viewType(), engine::Value(), creationArgsCodec(), this);
    } catch (const engine::PlatformViewError &error) {
        qCWarning(lcMapView) << "no native map view:" << error.what();
        // The view id and the controller both stay unset, so the widget lives on without a map and
        // later option changes are only stored.
        return;
    }
    // Set before the wiring, so onMapCreated can already read viewId(), and the destructor can
    // dispose the view even if the wiring throws.
    m_viewId = id;
    wireController(MKMapViewControllerImpl::create(*m_messenger, id,
                                                   std::make_shared<MKMapViewWeftApi>(this)));
}

void MKMapView::wireController(std::shared_ptr<MKMapViewControllerImpl> controller)
{
    // Stored first, so that controller() returns it and setOptions() reaches it when onMapCreated
    // calls either.
    m_controller = std::move(controller);
    std::vector<PlatformAnnotation> annotations;
    annotations.reserve(m_options.annotations.size());
    for (const MKPointAnnotation &annotation : m_options.annotations)
        annotations.push_back(annotation.toPlatform());
    // Uses the current options, which may have been replaced since construction. It must precede
    // the callback, because controller calls leave in call order. Polylines, polygons and circles
    // start out empty.
    m_controller->initialize(PlatformMapViewCreationParams{
        .initialCamera = m_initialCamera.toPlatform(),
        .configuration = platformConfiguration(),
        .annotations = std::move(annotations),
        .polylines = {},
        .polygons = {},
        .circles = {},
    });
    if (m_options.onMapCreated) {
        // Copied: the callback may set new options on this widget.
        const auto onMapCreated = m_options.onMapCreated;
        onMapCreated(m_controller);
    }
}

std::shared_ptr<MKMapViewController> MKMapView::controller() const
{
    return m_controller;
}

void MKMapView::setOptions(MKMapViewOptions options)
{
    // The check runs before the exchange, so options that are refused throw and leave the old ones
    // and the table untouched.
    MKMapViewOptions old = std::exchange(m_options, checked(std::move(options)));
    updateDispatchTables();
    // Before the native view exists there is nothing to update: wireController() will send the
    // stored options as the initial state.
    if (m_controller) {
        updateConfiguration(old);
        updateAnnotations(old);
    }
}

void MKMapView::setAnnotations(std::vector<MKPointAnnotation> annotations)
{
    // Starts from a copy of the current options, so the callbacks and settings are kept and the
    // new list passes the same checks as in setOptions().
    MKMapViewOptions options = m_options;
    options.annotations = std::move(annotations);
    setOptions(std::move(options));
}

void MKMapView::updateDispatchTables()
{
    // Rebuilt from scratch, so removed annotations can no longer be selected and kept ones run
    // their newest onSelect.
    m_annotationsById.clear();
    for (const MKPointAnnotation &annotation : m_options.annotations)
        m_annotationsById.insert_or_assign(annotation.id().value(), annotation);
}

PlatformMapConfiguration MKMapView::platformConfiguration() const
{
    PlatformMapConfiguration record;
    record.elevationStyle = m_options.configuration.elevationStyle();
    // Runs after the elevation style is set, so whatever the configuration writes there wins; the
    // widget's own options follow.
    m_options.configuration.applyPlatformProperties(record);
    record.showsCompass = m_options.showsCompass;
    record.showsScale = m_options.showsScale;
    record.showsUserLocation = m_options.showsUserLocation;
    record.showsUserTrackingButton = m_options.showsUserTrackingButton;
    record.userTrackingMode = m_options.userTrackingMode;
    record.insetsLayoutMarginsFromSafeArea = m_options.insetsLayoutMarginsFromSafeArea;
    record.isRotateEnabled = m_options.isRotateEnabled;
    record.isScrollEnabled = m_options.isScrollEnabled;
    record.isZoomEnabled = m_options.isZoomEnabled;
    record.isPitchEnabled = m_options.isPitchEnabled;
    record.selectableMapFeatures = m_options.selectableMapFeatures;
    record.cameraZoomRange = m_options.cameraZoomRange.toPlatform();
    return record;
}

void MKMapView::updateConfiguration(const MKMapViewOptions &old)
{
    if (m_options.configuration == old.configuration
        && m_options.selectableMapFeatures == old.selectableMapFeatures)
        return;
    m_controller->updateMapConfiguration(platformConfiguration());
}

void MKMapView::updateAnnotations(const MKMapViewOptions &old)
{
    // Reordering the same annotations sends nothing.
    if (setEquals(m_options.annotations, old.annotations))
        return;
    // Annotations are matched by id, so an id present in both lists stands for the same annotation
    // before and after.
    m_controller->updateAnnotations(MapObjectUpdates<MKPointAnnotation>::between(
        old.annotations, m_options.annotations,
        [](const MKPointAnnotation &annotation) { return annotation.id().value(); }));
}

void MKMapView::cameraMoved(const MKMapCamera &camera)
{
    if (m_options.onCameraMove) {
        // Copied because the callback may call setOptions(), which would replace the function
        // while it runs.
        const auto onCameraMove = m_options.onCameraMove;
        onCameraMove(camera);
    }
}

void MKMapView::annotationSelected(const QString &annotationId)
{
    const auto found = m_annotationsById.find(annotationId);
    // An id that is no longer in the table is ignored, as is an annotation without an onSelect.
    if (found == m_annotationsById.end() || !found->second.onSelect())
        return;
    // Copied: onSelect may change this widget's annotations.
    const auto onSelect = found->second.onSelect();
    onSelect();
}

} // namespace cartobridge
