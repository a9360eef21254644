#pragma once

// What the map tests share: a stand-in host for "travel/mapsearch" that answers from the test's
// rules (or holds a call until the test answers it), a recording map for the screen, and the
// map fixtures.

#include "app/screens/map/maparea.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/methodchannel.h"
#include "engine/serviceregistry.h"
#include "engine/value.h"
#include "tests/itinerary/itinerarytest.h"

#include <QFile>

#include <functional>
#include <map>

inline Json mapFixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/map/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

inline engine::Value placeValue(const char *name, double lat, double lng,
                                std::initializer_list<std::pair<const char *, const char *>> texts = {})
{
    engine::ValueMap map;
    map.emplace_back(engine::Value("name"), engine::Value(name));
    map.emplace_back(engine::Value("latitude"), engine::Value(lat));
    map.emplace_back(engine::Value("longitude"), engine::Value(lng));
    for (const auto &[key, text] : texts)
        map.emplace_back(engine::Value(key), engine::Value(text));
    return engine::Value(std::move(map));
}

inline engine::Value areaValue(const char *locality, const char *state)
{
    engine::ValueMap map;
    if (locality)
        map.emplace_back(engine::Value("locality"), engine::Value(locality));
    if (state)
        map.emplace_back(engine::Value("administrativeArea"), engine::Value(state));
    return engine::Value(std::move(map));
}

// The host side of "travel/mapsearch": each call is recorded as "method(query)" or
// "method(lat,lng)" and answered by `answer`; when that gives nothing the call waits in held
// until the test answers it.
class FakeMapSearchHost
{
public:
    using Rule = std::function<std::optional<engine::Value>(const engine::MethodCall &call)>;

    FakeMapSearchHost() : m_channel(QStringLiteral("travel/mapsearch"), messenger)
    {
        platform.messenger = &messenger;
        platform.services = &services;
        m_channel.setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodResult &result) {
            calls.append(describe(call));
            received.append(call);
            const auto reply = answer ? answer(call) : std::optional<engine::Value>(engine::Value(engine::ValueList{}));
            if (reply)
                result.success(*reply);
            else
                held.append(result);
        });
    }

    static QString text(const engine::MethodCall &call, const char *key)
    {
        const engine::Value *value = call.arguments.isMap() ? call.arguments.find(engine::Value(key)) : nullptr;
        if (!value)
            return QString();
        if (const auto s = value->asString())
            return QString::fromUtf8(*s);
        if (const auto d = value->asDouble())
            return QString::number(*d);
        return QString();
    }
    static QString query(const engine::MethodCall &call) { return text(call, "query"); }

    static QString describe(const engine::MethodCall &call)
    {
        if (call.method == u"reverseGeocode")
            return call.method + QLatin1Char('(') + text(call, "latitude") + QLatin1Char(',') + text(call, "longitude") + QLatin1Char(')');
        return call.method + QLatin1Char('(') + query(call) + QLatin1Char(')');
    }

    engine::BinaryMessenger messenger;
    engine::ServiceRegistry services;
    engine::AppContext platform;
    Rule answer;
    QStringList calls;
    QList<engine::MethodCall> received;
    QList<engine::MethodResult> held;

private:
    engine::MethodChannel m_channel;
};

// A map that records what the screen asks of it and lets the test select a pin.
class FakeMapArea final : public MapArea
{
public:
    explicit FakeMapArea(const cartobridge::MKMapCamera &camera) : initialCamera(camera) { }

    void setAnnotations(std::vector<cartobridge::MKPointAnnotation> list) override { annotations = std::move(list); }
    bool isReady() const override { return ready; }
    QCoro::Task<> setCenter(cartobridge::CLLocationCoordinate2D center) override
    {
        centers.append(center.toString());
        co_return;
    }
    QCoro::Task<> fitCoordinates(std::vector<cartobridge::CLLocationCoordinate2D> coordinates) override
    {
        fitted.append(int(coordinates.size()));
        co_return;
    }

    QStringList ids() const
    {
        QStringList out;
        for (const auto &annotation : annotations)
            out.append(annotation.id().value());
        return out;
    }
    // Runs the select action of the pin with this id, as a tap on it would.
    bool select(const QString &id) const
    {
        for (const auto &annotation : annotations) {
            if (annotation.id().value() == id) {
                annotation.onSelect()();
                return true;
            }
        }
        return false;
    }

    cartobridge::MKMapCamera initialCamera;
    std::vector<cartobridge::MKPointAnnotation> annotations;
    bool ready = true;
    QStringList centers;
    QList<int> fitted;
};
