/*
 * Gives the native tests a working map without a host application: records passed to the two
 * controllers end up in the view, and the view turns back to this delegate for renderers,
 * annotation views, selection and drag events. The delegate hands those on to the controllers, and
 * the annotation controller reports to the sink. Region changes are noted as words in a list, in
 * the order they arrive, and tracking mode changes are counted.
 */
#pragma once

#include "cartobridge/native/annotationcontroller.h"
#include "cartobridge/native/overlaycontroller.h"
#include "cartobridge/native/weftmapview.h"
#include "recordingsink.h"
#include "tests/support/pictures.h"

#include <QStringList>

// A pin's icon: a picture of one colour, with an alpha channel, in PNG form.
inline cartobridge::Bytes pngBytes(QSize size, QColor colour = Qt::magenta)
{
    const QByteArray png = pngOf(colour, size, QImage::Format_ARGB32);
    return cartobridge::Bytes(png.begin(), png.end());
}

// A map view with the annotation and overlay halves of a host wired to it, as the view's host
// wires them, and a sink that records the callbacks.
struct TestMap : public mapkit::MapViewDelegate
{
    // The view is declared before the controllers because both take a reference to it when they
    // are constructed. Members are destroyed in reverse order, so the controllers are gone before
    // the view is.
    cartobridge::WeftMapView view;
    cartobridge::AnnotationController annotations{view};
    cartobridge::OverlayController overlays{view};
    RecordingSink sink;
    QStringList events;
    int trackingModeChanges = 0;

    TestMap()
    {
        view.setDelegate(this);
        view.setWeftApi(&sink);
        annotations.setWeftApi(&sink);
    }
    // The destructor body runs before the members are destroyed, so the view can no longer call
    // back into a half-destroyed struct while it is torn down.
    ~TestMap() override { view.setDelegate(nullptr); }

    void regionWillChange(mapkit::MapView &, bool) override { events << QStringLiteral("will"); }
    void visibleRegionDidChange(mapkit::MapView &) override { events << QStringLiteral("visible"); }
    void regionDidChange(mapkit::MapView &, bool) override { events << QStringLiteral("did"); }
    void userTrackingModeDidChange(mapkit::MapView &, mapkit::UserTrackingMode, bool) override
    {
        ++trackingModeChanges;
    }
    std::unique_ptr<mapkit::OverlayRenderer> rendererForOverlay(
        mapkit::MapView &, const std::shared_ptr<mapkit::MapOverlay> &overlay) override
    {
        // A static call: the renderer follows from the overlay alone, without the state of this
        // map's controller.
        return cartobridge::OverlayController::rendererForOverlay(overlay);
    }
    std::unique_ptr<mapkit::AnnotationView> viewForAnnotation(
        mapkit::MapView &, const std::shared_ptr<mapkit::MapAnnotation> &annotation) override
    {
        return annotations.viewForAnnotation(annotation);
    }
    void didSelectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &view) override
    {
        annotations.didSelectAnnotationView(view);
    }
    void didDeselectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &view) override
    {
        annotations.didDeselectAnnotationView(view);
    }
    void annotationViewDragStateChanged(mapkit::MapView &, mapkit::AnnotationView &view,
                                        mapkit::DragState now, mapkit::DragState before) override
    {
        annotations.didChangeDragState(view, now, before);
    }
};
