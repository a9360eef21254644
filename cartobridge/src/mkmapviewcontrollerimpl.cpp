/*
 * Serves the map operations of one platform view by turning each into a closure and running the
 * closures one at a time against m_hostApi. The operations go through enqueue(), which chains each
 * step to the one before it by way of m_pending. dispose() stands outside that chain: it sets
 * m_disposed, which makes steps still waiting throw MapKitDisposedException when their turn comes.
 * Neither member is guarded by a lock, so calls have to come from one thread.
 */
#include "cartobridge/src/mkmapviewcontrollerimpl.h"

#include "cartobridge/src/exceptions.h"
#include "cartobridge/src/mapkitweftapi.h"
#include "engine/channelerrors.h"

#include <exception>

namespace cartobridge {

MKMapViewController::~MKMapViewController() = default;

namespace {

template<class T>
std::vector<PlatformAnnotation> platformForms(const OrderedSet<T> &objects)
{
    std::vector<PlatformAnnotation> records;
    records.reserve(objects.size());
    for (const T &object : objects)
        records.push_back(object.toPlatform());
    return records;
}

QStringList idList(const OrderedSet<QString> &ids)
{
    return QStringList(ids.begin(), ids.end());
}

} // namespace

// The object must already belong to a shared_ptr before any operation runs, because enqueue() and
// dispose() call shared_from_this(). The constructor is private, which rules out make_shared.
std::shared_ptr<MKMapViewControllerImpl>
MKMapViewControllerImpl::create(engine::BinaryMessenger &messenger, int64_t viewId,
                                std::shared_ptr<MapKitWeftApi> weftApi)
{
    std::shared_ptr<MKMapViewControllerImpl> controller(
        new MKMapViewControllerImpl(messenger, viewId, std::move(weftApi)));
    MapKitWeftApi::setUp(messenger, controller->m_weftApi, controller->m_suffix);
    return controller;
}

// The id text is built twice because m_hostApi is declared before m_suffix and so is initialized
// first; m_suffix could not be read yet. View 7 gives both the suffix "7".
MKMapViewControllerImpl::MKMapViewControllerImpl(engine::BinaryMessenger &messenger, int64_t viewId,
                                                 std::shared_ptr<MapKitWeftApi> weftApi)
    : m_messenger(&messenger)
    , m_hostApi(messenger, QString::number(viewId))
    , m_suffix(QString::number(viewId))
    , m_weftApi(std::move(weftApi))
{
    // Lets the first enqueue() run without waiting.
    m_pending.resolve(true);
}

MKMapViewControllerImpl::~MKMapViewControllerImpl() = default;

QCoro::Task<void> MKMapViewControllerImpl::enqueue(Action action)
{
    const auto self = shared_from_this();
    // Taken and replaced before the first co_await, so the order of the calls fixes the order of
    // the steps. With A queued and then B, B's previous is A's finished.
    const engine::Completion<bool> previous = m_pending;
    const engine::Completion<bool> finished;
    m_pending = finished;

    // A step never fails itself, so a failed call never holds up the ones behind it.
    co_await previous;

    std::exception_ptr failure;
    try {
        // Tested after the wait, so a step queued before dispose() is stopped too. A step already
        // sent is not called back.
        if (m_disposed)
            throw MapKitDisposedException();
        QCoro::Task<void> sent = action(m_hostApi);
        co_await std::move(sent);
    } catch (const engine::PlatformError &error) {
        // Kept rather than thrown at once, because finished has to be resolved first or the queue
        // would stall.
        failure = std::make_exception_ptr(MapKitException::fromPlatform(error));
    } catch (...) {
        failure = std::current_exception();
    }
    // Starts the next call, if one is waiting, before this one reports its outcome.
    finished.resolve(true);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MKMapViewControllerImpl::initialize(PlatformMapViewCreationParams params)
{
    // Named: a temporary with a destructor inside co_await is destroyed twice by gcc 12.
    Action action = [params = std::move(params)](MapKitHostApi &api) {
        return api.initialize(params);
    };
    QCoro::Task<void> call = enqueue(std::move(action));
    co_await std::move(call);
}

QCoro::Task<void> MKMapViewControllerImpl::updateAnnotations(MapObjectUpdates<MKPointAnnotation> updates)
{
    // Conversion happens when the step runs, inside enqueue()'s try block, so an exception from it
    // reaches the caller without blocking later steps.
    Action action = [updates = std::move(updates)](MapKitHostApi &api) {
        return api.updateAnnotations(platformForms(updates.objectsToAdd),
                                     platformForms(updates.objectsToChange),
                                     idList(updates.idsToRemove));
    };
    QCoro::Task<void> call = enqueue(std::move(action));
    co_await std::move(call);
}

QCoro::Task<void> MKMapViewControllerImpl::updateMapConfiguration(PlatformMapConfiguration configuration)
{
    Action action = [configuration = std::move(configuration)](MapKitHostApi &api) {
        return api.updateMapConfiguration(configuration);
    };
    QCoro::Task<void> call = enqueue(std::move(action));
    co_await std::move(call);
}

QCoro::Task<void> MKMapViewControllerImpl::setCenter(CLLocationCoordinate2D coordinate)
{
    Action action = [center = coordinate.toPlatform()](MapKitHostApi &api) {
        return api.setCenter(center);
    };
    QCoro::Task<void> call = enqueue(std::move(action));
    co_await std::move(call);
}

QCoro::Task<void> MKMapViewControllerImpl::setRegion(MKCoordinateRegion region)
{
    Action action = [record = region.toPlatform()](MapKitHostApi &api) {
        return api.setRegion(record);
    };
    QCoro::Task<void> call = enqueue(std::move(action));
    co_await std::move(call);
}

QCoro::Task<void> MKMapViewControllerImpl::dispose()
{
    if (m_disposed)
        co_return;
    const auto self = shared_from_this();
    // Set before the first suspension, so a second dispose() returns at once even while the first
    // still waits for its answer.
    m_disposed = true;
    MapKitWeftApi::setUp(*m_messenger, nullptr, m_suffix);
    // Beside the queue: the view goes now, whatever is still waiting.
    try {
        co_await m_hostApi.dispose();
    } catch (const engine::PlatformError &) {
        // The native side is gone either way; its coded answer changes nothing here.
    }
}

} // namespace cartobridge
