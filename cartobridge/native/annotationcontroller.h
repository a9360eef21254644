#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/annotationview.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapkit {
class ClusterAnnotation;
class MapAnnotation;
}

namespace cartobridge {

class WeftAnnotation;
class WeftCallbackSink;
class WeftMapView;

// The annotations of one map view: the store by id, add, change and remove, selection asked
// for by the UI side, the views the map shows for them, and the selection and drag callbacks.
// The view's host owns one and forwards the map's annotation delegate calls to it.
class AnnotationController
{
public:
    explicit AnnotationController(WeftMapView &mapView);

    // Where callbacks go; not owned, may be null.
    void setWeftApi(WeftCallbackSink *api) { m_weftApi = api; }

    // Makes every annotation first, so an icon failure ("invalid-icon") changes nothing; then
    // adds, changes what differs, and removes.
    void updateAnnotations(const std::vector<PlatformAnnotation> &toAdd,
                           const std::vector<PlatformAnnotation> &toChange,
                           const std::vector<std::string> &idsToRemove);
    // Replaces annotations whose ids are stored; of one id listed twice the last counts.
    void addWeftAnnotations(const std::vector<std::shared_ptr<WeftAnnotation>> &annotations);
    void addWeftAnnotation(const std::shared_ptr<WeftAnnotation> &annotation);
    void removeWeftAnnotation(const std::string &id);
    void removeWeftAnnotations(const std::vector<std::string> &ids);
    // Same icon type: changed in place, view kept. Another type: replaced, and a selected
    // annotation reselected without callbacks (or deselected once when it is now hidden).
    void changeWeftAnnotation(const std::shared_ptr<WeftAnnotation> &annotation);

    bool selectAnnotation(const std::string &id);
    bool deselectAnnotation(const std::string &id);
    bool isAnnotationSelected(const std::string &id) const;

    // The map's delegate calls.
    std::unique_ptr<mapkit::AnnotationView> viewForAnnotation(
        const std::shared_ptr<mapkit::MapAnnotation> &annotation);
    std::unique_ptr<mapkit::AnnotationView> annotationView(
        const std::shared_ptr<WeftAnnotation> &annotation);
    std::unique_ptr<mapkit::AnnotationView> clusterView(
        const std::shared_ptr<mapkit::ClusterAnnotation> &cluster);
    void didSelectAnnotationView(mapkit::AnnotationView &view);
    void didDeselectAnnotationView(mapkit::AnnotationView &view);
    void didChangeDragState(mapkit::AnnotationView &view, mapkit::DragState now,
                            mapkit::DragState before);

    // Disposal: every annotation leaves the map and the store; selection is forgotten.
    void removeAll();

    const std::unordered_map<std::string, std::shared_ptr<WeftAnnotation>> &annotationsById() const
    {
        return m_annotationsById;
    }
    const std::optional<std::string> &currentlySelectedAnnotation() const
    {
        return m_currentlySelected;
    }

private:
    std::shared_ptr<WeftAnnotation> stored(const std::string &id) const;
    void updateView(mapkit::AnnotationView &view, const WeftAnnotation &annotation) const;

    WeftMapView &m_mapView;
    WeftCallbackSink *m_weftApi = nullptr;
    std::unordered_map<std::string, std::shared_ptr<WeftAnnotation>> m_annotationsById;
    std::optional<std::string> m_currentlySelected;
    std::optional<std::string> m_suppressSelectionCallbacksFor;
};

} // namespace cartobridge
