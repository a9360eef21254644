#include "app/screens/map/mkmaparea.h"

#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

// NOTE: stands in until the native map view's widget is in; it shows where the map goes and
// never becomes ready, so the screen does not try to move it.
MKMapArea::MKMapArea(const cartobridge::MKMapCamera &initialCamera, QWidget *parent) : MapArea(parent)
{
    Q_UNUSED(initialCamera);
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Map"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
}

void MKMapArea::setAnnotations(std::vector<cartobridge::MKPointAnnotation> annotations)
{
    Q_UNUSED(annotations);
}

bool MKMapArea::isReady() const
{
    return false;
}

QCoro::Task<> MKMapArea::setCenter(cartobridge::CLLocationCoordinate2D center)
{
    Q_UNUSED(center);
    co_return;
}

QCoro::Task<> MKMapArea::fitCoordinates(std::vector<cartobridge::CLLocationCoordinate2D> coordinates)
{
    Q_UNUSED(coordinates);
    co_return;
}

MapArea *createTripMapArea(const cartobridge::MKMapCamera &initialCamera)
{
    return new MKMapArea(initialCamera);
}
