/*
 * Adapts Qt's positioning source to the PositionSource interface. A request goes straight to the
 * Qt object, and its signals come back later through the onFix and onError callbacks, so these
 * should be set before an update is requested. The exported factory at the end has C linkage,
 * which keeps its name unmangled for lookup by name.
 */
#include "platform/corelocation/geopositionsource.h"

#include <QGeoPositionInfoSource>

namespace corelocation {

namespace {

QString describe(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("The system refused access to the location.");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("The location service closed.");
    case QGeoPositionInfoSource::UnknownSourceError:
        return QStringLiteral("The location service reported an error.");
    case QGeoPositionInfoSource::UpdateTimeoutError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    // No fix in time says nothing beyond "not available".
    return {};
}

} // namespace

GeoPositionSource::GeoPositionSource(QGeoPositionInfoSource *source) : m_source(source)
{
    // The connections end with the source, which goes before the callbacks do.
    QObject::connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, m_source.get(),
                     [this](const QGeoPositionInfo &info) {
                         // Invalid positions are dropped without a report. The callback is tested
                         // on each signal because calling an empty one would throw.
                         if (info.isValid() && onFix)
                             onFix(Location{info.coordinate().latitude(), info.coordinate().longitude()});
                     });
    QObject::connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred, m_source.get(),
                     [this](QGeoPositionInfoSource::Error error) {
                         // A timeout is reported too, with an empty description, so the receiver
                         // must accept empty text as a failure.
                         if (onError)
                             onError(describe(error));
                     });
}

GeoPositionSource::~GeoPositionSource() = default;

void GeoPositionSource::setPrecise(bool precise)
{
    // Without precision, satellite positioning is left out and only methods such as network lookup
    // are preferred.
    m_source->setPreferredPositioningMethods(precise ? QGeoPositionInfoSource::AllPositioningMethods
                                                     : QGeoPositionInfoSource::NonSatellitePositioningMethods);
}

void GeoPositionSource::requestUpdate()
{
    // Asks for a single position with the source's default timeout, not for continuous updates.
    m_source->requestUpdate();
}

} // namespace corelocation

extern "C" Q_DECL_EXPORT corelocation::PositionSource *roamwell_make_position_source()
{
    // No parent is given, since the wrapper holds the source. Qt returns null when it has no
    // usable positioning backend, and the caller then gets null as well.
    QGeoPositionInfoSource *source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    return source ? new corelocation::GeoPositionSource(source) : nullptr;
}
