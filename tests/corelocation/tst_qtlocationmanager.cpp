// The QtPositioning location manager: never a silent grant (the user's stored answer, the
// prompt, or the ROAMWELL_LOCATION setting), fixes and failures from the position source,
// a machine without any source, and the positioning module it loads on first use.

#include "platform/corelocation/geopositionsource.h"
#include "platform/corelocation/qtlocationmanager.h"
#include "platform/services/memorypreferencestore.h"

#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QtTest>

using corelocation::AuthorizationStatus;
using corelocation::QtLocationManager;

// The data tables below hold the status as a column, and addColumn and QFETCH look column types up
// by meta-type.
Q_DECLARE_METATYPE(corelocation::AuthorizationStatus)

namespace {

// A position source the test drives.
class FakePositionSource final : public QGeoPositionInfoSource
{
public:
    explicit FakePositionSource(QObject *parent) : QGeoPositionInfoSource(parent) { }

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override { }
    void stopUpdates() override { }
    // Only counts the call. No fix or error follows by itself, so the test decides what arrives
    // and when by calling fix() or fail().
    void requestUpdate(int) override { ++requests; }

    // Emits on the spot, so a test can check the manager's own signals on the next line without
    // waiting for the event loop.
    void fix(double latitude, double longitude)
    {
        Q_EMIT positionUpdated(QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc()));
    }
    void fail(Error error) { Q_EMIT errorOccurred(error); }

    int requests = 0;
};

// The permission question as the test sees it. The callback is kept instead of being called, so a
// test can look at the manager while the question is still open and answer it later.
struct Prompt
{
    int asked = 0;
    std::function<void(bool)> answer;
};

} // namespace

class QtLocationManagerTest : public QObject
{
    Q_OBJECT

private:
    // Handed to every manager that make() builds, which is how a second manager in the same test
    // finds the answer the first one stored.
    platform::MemoryPreferenceStore m_preferences;
    std::shared_ptr<Prompt> m_prompt;
    // Filled only when a manager asks for its source. While it is null, no source has been created
    // or the last one is gone.
    QPointer<FakePositionSource> m_source;

    // Builds a manager whose prompt and source are both under the test's control. An empty setting
    // stands for none, and hasSource false imitates a machine that offers no position source.
    std::unique_ptr<QtLocationManager> make(const QString &setting, bool hasSource = true)
    {
        // The lambda holds its own share of the prompt, so it doesn't depend on m_prompt, which
        // init() replaces before the next test.
        auto prompt = m_prompt;
        return std::make_unique<QtLocationManager>(
            m_preferences, setting,
            [prompt](std::function<void(bool)> answer) {
                ++prompt->asked;
                prompt->answer = std::move(answer);
            },
            [this, hasSource]() -> std::unique_ptr<corelocation::PositionSource> {
                if (!hasSource)
                    return nullptr;
                m_source = new FakePositionSource(nullptr);
                return std::make_unique<corelocation::GeoPositionSource>(m_source);
            });
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no stored answer or prompt
    // count carries over from the one before.
    void init()
    {
        m_prompt = std::make_shared<Prompt>();
        // keys() gives a separate list, so removing entries inside the loop does not disturb the
        // iteration.
        for (const QString &key : m_preferences.values().keys())
            m_preferences.remove(key);
    }

    void statusFromSettingOrStoredAnswer_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<AuthorizationStatus>("status");
        QTest::newRow("nothing-yet") << "" << "" << AuthorizationStatus::NotDetermined;
        QTest::newRow("stored-granted") << "" << "granted" << AuthorizationStatus::AuthorizedWhenInUse;
        QTest::newRow("stored-denied") << "" << "denied" << AuthorizationStatus::Denied;
        QTest::newRow("stored-nonsense") << "" << "maybe" << AuthorizationStatus::NotDetermined;
        // This row and the next pair a setting with the opposite stored answer, which shows that a
        // valid setting wins in both directions.
        QTest::newRow("setting-deny-beats-stored") << "deny" << "granted" << AuthorizationStatus::Denied;
        QTest::newRow("setting-fix") << "38.72, -9.14" << "denied" << AuthorizationStatus::AuthorizedWhenInUse;
        QTest::newRow("setting-fail") << "fail" << "" << AuthorizationStatus::AuthorizedWhenInUse;
        // Written in capitals here and in small letters further down: the setting is matched
        // without regard to case.
        QTest::newRow("setting-never") << "NEVER" << "" << AuthorizationStatus::AuthorizedWhenInUse;
        // Latitude ends at 90, so 91 makes the whole setting invalid. The stored answer then
        // decides, and as there is none the status stays NotDetermined.
        QTest::newRow("setting-out-of-range-ignored") << "91,0" << "" << AuthorizationStatus::NotDetermined;
        QTest::newRow("setting-garbage-ignored") << "here" << "granted" << AuthorizationStatus::AuthorizedWhenInUse;
    }

    void statusFromSettingOrStoredAnswer()
    {
        QFETCH(QString, setting);
        QFETCH(QString, stored);
        QFETCH(AuthorizationStatus, status);
        // An empty column means no answer was ever stored, so the key is left absent instead of
        // being set to empty text.
        if (!stored.isEmpty())
            m_preferences.setString(QStringLiteral("location/authorization"), stored);
        QCOMPARE(make(setting)->authorizationStatus(), status);
    }

    void firstRequestAsksAndKeepsTheAnswer_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<AuthorizationStatus>("status");
        QTest::newRow("allow") << true << "granted" << AuthorizationStatus::AuthorizedWhenInUse;
        QTest::newRow("do-not-allow") << false << "denied" << AuthorizationStatus::Denied;
    }

    void firstRequestAsksAndKeepsTheAnswer()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, stored);
        QFETCH(AuthorizationStatus, status);
        auto manager = make(QString());
        QSignalSpy changed(manager.get(), &corelocation::LocationManager::authorizationChanged);
        // The second request comes while the first question is still open and must not ask again,
        // hence one prompt for two calls.
        manager->requestWhenInUseAuthorization();
        manager->requestWhenInUseAuthorization();
        QCOMPARE(m_prompt->asked, 1);
        QCOMPARE(manager->authorizationStatus(), AuthorizationStatus::NotDetermined);
        m_prompt->answer(allowed);
        // wait() needs a signal that arrives after it starts, so this also requires the change to
        // be announced through the event loop and not from inside the answer callback.
        QVERIFY(changed.wait());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(manager->authorizationStatus(), status);
        QCOMPARE(m_preferences.string(QStringLiteral("location/authorization")), std::optional<QString>(stored));

        // Later managers use the stored answer without asking.
        auto later = make(QString());
        QSignalSpy laterChanged(later.get(), &corelocation::LocationManager::authorizationChanged);
        later->requestWhenInUseAuthorization();
        // A request is followed by the signal even when the answer was already known, so a caller
        // can wait for it in either case.
        QVERIFY(laterChanged.wait());
        QCOMPARE(m_prompt->asked, 1);
        QCOMPARE(later->authorizationStatus(), status);
    }

    void settingAnswersWithoutAsking()
    {
        auto manager = make(QStringLiteral("38.72,-9.14"));
        QSignalSpy fixes(manager.get(), &corelocation::LocationManager::locationsUpdated);
        manager->requestLocation();
        // Nothing may arrive while requestLocation() is still running. The fix comes later through
        // the event loop, even though the setting already holds it.
        QCOMPARE(fixes.size(), 0);
        QVERIFY(fixes.wait());
        const auto locations = fixes.front().front().value<QList<corelocation::Location>>();
        QCOMPARE(locations.size(), 1);
        QCOMPARE(locations.front().latitude, 38.72);
        QCOMPARE(locations.front().longitude, -9.14);
        QCOMPARE(m_prompt->asked, 0);
        // The source factory was never called: coordinates from the setting replace the position
        // source entirely.
        QVERIFY(!m_source);

        auto failing = make(QStringLiteral("fail"));
        QSignalSpy failures(failing.get(), &corelocation::LocationManager::failed);
        failing->requestLocation();
        QVERIFY(failures.wait());
        QVERIFY(!failures.front().front().toString().isEmpty());

        auto silent = make(QStringLiteral("never"));
        QSignalSpy silentFixes(silent.get(), &corelocation::LocationManager::locationsUpdated);
        QSignalSpy silentFailures(silent.get(), &corelocation::LocationManager::failed);
        silent->requestLocation();
        // Delivers what is already queued, so a fix or failure posted by the request would show up
        // in the counts below.
        QCoreApplication::processEvents();
        QCOMPARE(silentFixes.size() + silentFailures.size(), 0);
    }

    void positionSourceFixesAndErrors()
    {
        m_preferences.setString(QStringLiteral("location/authorization"), QStringLiteral("granted"));
        auto manager = make(QString());
        QSignalSpy fixes(manager.get(), &corelocation::LocationManager::locationsUpdated);
        QSignalSpy failures(manager.get(), &corelocation::LocationManager::failed);
        manager->requestLocation();
        // The source is created by the first location request. The count of 2 further down shows
        // that the second request uses the same one, since a new source would start at 0.
        QVERIFY(m_source);
        QCOMPARE(m_source->requests, 1);
        m_source->fix(39.64, -106.37);
        QCOMPARE(fixes.size(), 1);
        QCOMPARE(fixes.front().front().value<QList<corelocation::Location>>().front().latitude, 39.64);

        manager->requestLocation();
        QCOMPARE(m_source->requests, 2);
        m_source->fail(QGeoPositionInfoSource::AccessError);
        m_source->fail(QGeoPositionInfoSource::UpdateTimeoutError);
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures[0].front().toString(), QStringLiteral("The system refused access to the location."));
        // A refusal carries a text for the user, while a timeout reports failure with an empty
        // text. Listeners must therefore accept an empty message.
        QCOMPARE(failures[1].front().toString(), QString());
    }

    void noSourceOnTheMachineFailsPlainly()
    {
        m_preferences.setString(QStringLiteral("location/authorization"), QStringLiteral("granted"));
        auto manager = make(QString(), false);
        QSignalSpy failures(manager.get(), &corelocation::LocationManager::failed);
        manager->requestLocation();
        // Even with no source to ask, the failure is delivered after the call returns, the same
        // order as for a fix.
        QCOMPARE(failures.size(), 0);
        QVERIFY(failures.wait());
        QCOMPARE(failures.front().front().toString(), QString());
    }

    // Uses the real module where the other tests use the fake source, so it depends on the module
    // being deployed where the program can load it.
    void positioningModuleLoadsBesideTheProgram()
    {
        QString error;
        QVERIFY2(QtLocationManager::loadPositioningModule(&error), qPrintable(error));
        QVERIFY(error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(QtLocationManagerTest)
#include "tst_qtlocationmanager.moc"
