/*
 * Keeps a store of annotations by id in step with the map view, and passes selection and drag
 * events on to m_weftApi when one is set. Incoming records become WeftAnnotation objects that the
 * store and the map view are both given, so a later change can edit the stored object and then
 * refresh its live view. Views are built by icon type, with a separate path for clusters.
 * m_currentlySelected follows the select and deselect events, while
 * m_suppressSelectionCallbacksFor mutes their forwarding for one id while that annotation is being
 * swapped.
 */
#include "cartobridge/native/annotationcontroller.h"

#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftannotation.h"
#include "cartobridge/native/weftcallbacksink.h"
#include "cartobridge/native/weftmapview.h"


#include <unordered_set>

namespace cartobridge {

namespace {

// The system blue of cluster balloons.
const QColor kSystemBlue(0, 122, 255);

void applyMarkerStyle(mapkit::MarkerAnnotationView &view, const AnnotationIcon &icon)
{
    view.markerTintColor = icon.markerTint;
    view.glyphText = icon.glyphText;
    view.glyphImage = icon.glyphImage;
    view.glyphTintColor = icon.glyphTint;
}

// Moves the view so that the anchor point of the image, given as a fraction of its size, lands on
// the coordinate. For a 40 x 60 image anchored at (0.5, 1.0) the offset is (0, -30), which lifts
// the image until its bottom centre is on the spot. The size is device independent: 80 x 120
// pixels at a pixel ratio of 2 count as 40 x 60.
void applyImage(mapkit::AnnotationView &view, const WeftAnnotation &annotation)
{
    view.image = annotation.icon.image.value_or(QImage());
    const QSizeF size = view.image.isNull() ? QSizeF() : view.image.deviceIndependentSize();
    view.centerOffset = QPointF((0.5 - annotation.anchorPoint.x()) * size.width(),
                                (0.5 - annotation.anchorPoint.y()) * size.height());
}

void applyCommon(mapkit::AnnotationView &view, const WeftAnnotation &annotation)
{
    view.hidden = annotation.isHidden;
    view.zPriority = static_cast<float>(annotation.zPriority);
    view.alphaValue = annotation.alpha;
    view.draggable = annotation.isDraggable;
    // A missing identifier stays missing instead of turning into an empty string, which would be
    // an identifier of its own.
    view.clusteringIdentifier = annotation.clusteringIdentifier
        ? std::optional(QString::fromStdString(*annotation.clusteringIdentifier))
        : std::nullopt;
}

} // namespace

AnnotationController::AnnotationController(WeftMapView &mapView) : m_mapView(mapView) { }

// Returns a shared owner, or null for an unknown id. Callers rely on that ownership: they erase
// the store entry first and still hold a live annotation to hand to the map view.
std::shared_ptr<WeftAnnotation> AnnotationController::stored(const std::string &id) const
{
    const auto it = m_annotationsById.find(id);
    return it == m_annotationsById.end() ? nullptr : it->second;
}

// Works in the order add, change, remove, so an id listed both to add and to remove ends up
// removed, and a change can apply to an annotation added in the same call. Changes to unknown ids
// are dropped, and a record equal to the stored annotation causes no work on the map.
void AnnotationController::updateAnnotations(const std::vector<PlatformAnnotation> &toAdd,
                                             const std::vector<PlatformAnnotation> &toChange,
                                             const std::vector<std::string> &idsToRemove)
{
    std::vector<std::shared_ptr<WeftAnnotation>> added, changed;
    for (const auto &record : toAdd)
        added.push_back(WeftAnnotation::fromRecord(record));
    for (const auto &record : toChange)
        changed.push_back(WeftAnnotation::fromRecord(record));
    if (!added.empty())
        addWeftAnnotations(added);
    for (const auto &annotation : changed) {
        const auto old = stored(annotation->id);
        if (old && !old->isEqual(*annotation))
            changeWeftAnnotation(annotation);
    }
    if (!idsToRemove.empty())
        removeWeftAnnotations(idsToRemove);
}

void AnnotationController::addWeftAnnotations(
    const std::vector<std::shared_ptr<WeftAnnotation>> &annotations)
{
    // Of an id listed twice only the last is added; the earlier one would stay on the map with
    // no entry in the store.
    std::vector<std::shared_ptr<WeftAnnotation>> list;
    std::unordered_set<std::string> seen;
    // Walking backwards meets the last entry of each id first, and inserting at the front restores
    // the order of the input: A1, B, A2 becomes B, A2.
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        if (seen.insert((*it)->id).second)
            list.insert(list.begin(), *it);
    }
    // Old objects with the same ids leave the store and the map in one batch before the new ones
    // go in, so the map does not show two annotations for one id.
    std::vector<std::shared_ptr<mapkit::MapAnnotation>> replaced;
    for (const auto &annotation : list) {
        if (auto old = stored(annotation->id)) {
            m_annotationsById.erase(annotation->id);
            replaced.push_back(std::move(old));
        }
    }
    if (!replaced.empty())
        m_mapView.removeAnnotations(replaced);
    std::vector<std::shared_ptr<mapkit::MapAnnotation>> added;
    for (const auto &annotation : list) {
        m_annotationsById[annotation->id] = annotation;
        added.push_back(annotation);
    }
    m_mapView.addAnnotations(added);
}

void AnnotationController::addWeftAnnotation(const std::shared_ptr<WeftAnnotation> &annotation)
{
    if (m_annotationsById.contains(annotation->id))
        removeWeftAnnotation(annotation->id);
    m_annotationsById[annotation->id] = annotation;
    m_mapView.addAnnotation(annotation);
}

void AnnotationController::removeWeftAnnotation(const std::string &id)
{
    // The store entry goes before the map is told, so while the map view removes the annotation,
    // stored(id) already returns null.
    if (auto old = stored(id)) {
        m_annotationsById.erase(id);
        m_mapView.removeAnnotation(old);
    }
}

void AnnotationController::removeWeftAnnotations(const std::vector<std::string> &ids)
{
    std::vector<std::shared_ptr<mapkit::MapAnnotation>> removed;
    for (const auto &id : ids) {
        // An unknown id, or the second mention of one already erased in this loop, finds nothing
        // and is skipped.
        if (auto old = stored(id)) {
            m_annotationsById.erase(id);
            removed.push_back(std::move(old));
        }
    }
    if (!removed.empty())
        m_mapView.removeAnnotations(removed);
}

// Applies new values to a stored annotation. With the same icon type the stored object is edited
// in place, so the map keeps the same annotation object and its view is just restyled. A different
// icon type needs another kind of view, so the annotation is removed and added again, and its
// selection has to be carried across by hand.
void AnnotationController::changeWeftAnnotation(const std::shared_ptr<WeftAnnotation> &annotation)
{
    const auto old = stored(annotation->id);
    if (!old)
        return;
    const std::string id = annotation->id;
    if (old->icon.iconType == annotation->icon.iconType) {
        old->setCoordinate(annotation->coordinate());
        old->zPriority = annotation->zPriority;
        old->anchorPoint = annotation->anchorPoint;
        old->alpha = annotation->alpha;
        old->isHidden = annotation->isHidden;
        old->isDraggable = annotation->isDraggable;
        old->calloutConsumesTapEvents = annotation->calloutConsumesTapEvents;
        old->titleText = annotation->titleText;
        old->subtitleText = annotation->subtitleText;
        old->clusteringIdentifier = annotation->clusteringIdentifier;
        old->icon = annotation->icon;
        // This works although isHidden is already set on the stored object, because
        // deselectAnnotation, unlike selectAnnotation, does not refuse hidden annotations.
        if (annotation->isHidden && isAnnotationSelected(id))
            deselectAnnotation(id);
        if (mapkit::AnnotationView *view = m_mapView.viewForAnnotation(old.get()))
            updateView(*view, *old);
        return;
    }

    // Either source counts as selected. An annotation that stays visible is selected again after
    // the swap with its callbacks muted, so the listener does not hear a deselect and select that
    // the user never made. One that becomes hidden loses its selection for good, and that must be
    // reported.
    const bool selected = isAnnotationSelected(id) || m_currentlySelected == id;
    const bool reselect = selected && !annotation->isHidden;
    const bool finalDeselect = selected && annotation->isHidden;
    if (reselect)
        m_suppressSelectionCallbacksFor = id;
    removeWeftAnnotation(id);
    addWeftAnnotation(annotation);
    if (reselect) {
        // If removal already led to didDeselectAnnotationView, m_currentlySelected is empty by now
        // and the deselect has been reported; the check on it keeps this branch from reporting it
        // twice.
        selectAnnotation(id);
    } else if (finalDeselect && m_currentlySelected == id) {
        m_currentlySelected.reset();
        if (m_weftApi)
            m_weftApi->onAnnotationDeselect(id);
    }
    // Muting has to last through both the removal and the new selection, and must end here or
    // later events for this id would stay silent.
    m_suppressSelectionCallbacksFor.reset();
}

// Restyles a view that is already on the map. The change notice comes last, once all the
// properties have their new values.
void AnnotationController::updateView(mapkit::AnnotationView &view,
                                      const WeftAnnotation &annotation) const
{
    applyCommon(view, annotation);
    if (annotation.icon.iconType == AnnotationIcon::IconType::image)
        applyImage(view, annotation);
    if (auto *marker = dynamic_cast<mapkit::MarkerAnnotationView *>(&view))
        applyMarkerStyle(*marker, annotation.icon);
    view.calloutOffset = QPointF(0, 0);
    m_mapView.annotationViewChanged();
}

// The result is read back from the map view after the request, so true means the annotation really
// is selected. Unknown and hidden annotations give false without a request.
bool AnnotationController::selectAnnotation(const std::string &id)
{
    const auto annotation = stored(id);
    if (!annotation || annotation->isHidden)
        return false;
    m_mapView.selectAnnotation(annotation, true);
    return isAnnotationSelected(id);
}

bool AnnotationController::deselectAnnotation(const std::string &id)
{
    const auto annotation = stored(id);
    if (!annotation)
        return false;
    m_mapView.deselectAnnotation(annotation, true);
    // True means that the id is known, even if the annotation was not selected.
    return true;
}

// Asks the map view and not m_currentlySelected, which follows events. Selected objects that are
// not WeftAnnotation, such as clusters, fail the cast and are passed over.
bool AnnotationController::isAnnotationSelected(const std::string &id) const
{
    for (const auto &selected : m_mapView.selectedAnnotations()) {
        if (const auto *weft = dynamic_cast<const WeftAnnotation *>(selected.get());
            weft && weft->id == id)
            return true;
    }
    return false;
}

std::unique_ptr<mapkit::AnnotationView> AnnotationController::viewForAnnotation(
    const std::shared_ptr<mapkit::MapAnnotation> &annotation)
{
    if (auto cluster = std::dynamic_pointer_cast<mapkit::ClusterAnnotation>(annotation))
        return clusterView(cluster);
    if (auto weft = std::dynamic_pointer_cast<WeftAnnotation>(annotation))
        return annotationView(weft);
    return nullptr;
}

std::unique_ptr<mapkit::AnnotationView> AnnotationController::annotationView(
    const std::shared_ptr<WeftAnnotation> &annotation)
{
    std::unique_ptr<mapkit::AnnotationView> view;
    if (annotation->icon.iconType == AnnotationIcon::IconType::image) {
        view = m_mapView.dequeueReusableAnnotationView(WeftMapView::kCustomReuseIdentifier,
                                                       annotation);
        applyImage(*view, *annotation);
    } else {
        view = m_mapView.dequeueReusableAnnotationView(WeftMapView::kMarkerReuseIdentifier,
                                                       annotation);
        // The cast also fails on a null view, so both a missing view and one of another class are
        // replaced, and the static_cast below can rely on the type.
        if (!dynamic_cast<mapkit::MarkerAnnotationView *>(view.get()))
            view = std::make_unique<mapkit::MarkerAnnotationView>(
                WeftMapView::kMarkerReuseIdentifier);
        applyMarkerStyle(static_cast<mapkit::MarkerAnnotationView &>(*view), annotation->icon);
    }
    view->calloutOffset = QPointF(0, 0);
    view->setAnnotation(annotation);
    applyCommon(*view, *annotation);
    view->canShowCallout = true;
    return view;
}

std::unique_ptr<mapkit::AnnotationView> AnnotationController::clusterView(
    const std::shared_ptr<mapkit::ClusterAnnotation> &cluster)
{
    auto view = m_mapView.dequeueReusableAnnotationView(WeftMapView::kClusterReuseIdentifier,
                                                        cluster);
    auto *marker = dynamic_cast<mapkit::MarkerAnnotationView *>(view.get());
    if (!marker) {
        view = std::make_unique<mapkit::MarkerAnnotationView>(WeftMapView::kClusterReuseIdentifier);
        view->setAnnotation(cluster);
        marker = static_cast<mapkit::MarkerAnnotationView *>(view.get());
    }
    marker->markerTintColor = kSystemBlue;
    // The balloon shows how many annotations it stands for, so a cluster of 12 reads "12".
    marker->glyphText = QString::number(cluster->memberAnnotations().size());
    marker->canShowCallout = false;
    return view;
}

void AnnotationController::didSelectAnnotationView(mapkit::AnnotationView &view)
{
    const auto *annotation = dynamic_cast<const WeftAnnotation *>(view.annotation().get());
    if (!annotation)
        return;
    m_currentlySelected = annotation->id;
    // An empty optional differs from every id, so with no muting in force the event goes out. The
    // selection is recorded above in either case, which keeps it right during a muted swap.
    if (m_suppressSelectionCallbacksFor != annotation->id && m_weftApi)
        m_weftApi->onAnnotationSelect(annotation->id);
}

void AnnotationController::didDeselectAnnotationView(mapkit::AnnotationView &view)
{
    const auto *annotation = dynamic_cast<const WeftAnnotation *>(view.annotation().get());
    if (!annotation)
        return;
    // If B is selected before the deselect of A arrives, m_currentlySelected already names B and
    // must be left alone.
    if (m_currentlySelected == annotation->id)
        m_currentlySelected.reset();
    if (m_suppressSelectionCallbacksFor != annotation->id && m_weftApi)
        m_weftApi->onAnnotationDeselect(annotation->id);
}

void AnnotationController::didChangeDragState(mapkit::AnnotationView &view, mapkit::DragState now,
                                              mapkit::DragState)
{
    const auto *annotation = dynamic_cast<const WeftAnnotation *>(view.annotation().get());
    if (!annotation || !m_weftApi)
        return;
    const PlatformCoordinate at = toPlatformCoordinate(annotation->coordinate());
    // The listener hears the start and the end of a drag, with the annotation's coordinate at that
    // moment; a cancelled drag is reported as an end, and the steps in between are not reported.
    switch (now) {
    case mapkit::DragState::Starting:
        m_weftApi->onAnnotationDragStart(annotation->id, at);
        break;
    case mapkit::DragState::Canceling:
    case mapkit::DragState::Ending:
        m_weftApi->onAnnotationDragEnd(annotation->id, at);
        break;
    case mapkit::DragState::None:
    case mapkit::DragState::Dragging:
        break;
    }
}

void AnnotationController::removeAll()
{
    // Takes its list from the map view, not the store, so annotations the store does not know go
    // too. The selection is reset after the removal, so it ends up empty whether or not deselect
    // events arrive meanwhile.
    m_mapView.removeAnnotations(m_mapView.annotations());
    m_annotationsById.clear();
    m_currentlySelected.reset();
    m_suppressSelectionCallbacksFor.reset();
}

} // namespace cartobridge
