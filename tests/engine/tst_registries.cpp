/*
 * Runs the plugin, service and platform view registries through their public calls, then the
 * ViewHost that brings them together to start the app UI. The registry tests check identity, order
 * and ownership on objects built in the test itself. The host tests mostly replace the app library
 * with small entry functions, which the host calls with an AppContext and whose widget it adopts.
 * What the recording entry sees travels back through the global g_entry, so a test that reads it
 * has to reset it first.
 */
#include "engine/binarymessenger.h"
#include "engine/platformviewregistry.h"
#include "engine/pluginregistrar.h"
#include "engine/pluginregistry.h"
#include "engine/serviceregistry.h"
#include "engine/standardmessagecodec.h"
#include "engine/viewhost.h"
#include "platform/services/memorypreferencestore.h"
#include "tests/engine/enginetest.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

namespace {

// One codec for the whole run: LabelFactory hands out its address, so it has to outlive the
// factories and registries that use it.
const StandardMessageCodec &codec()
{
    static const StandardMessageCodec instance;
    return instance;
}

// Remembers the last call, so a test can tell which factory instance createView reached. lastId
// starts at -1 because 0 is a real id, the first one a registry gives out.
class LabelFactory final : public PlatformViewFactory
{
public:
    const MessageCodec *createArgsCodec() const override { return &codec(); }
    QWidget *create(int64_t viewId, const Value &arguments) override
    {
        lastId = viewId;
        lastArguments = arguments;
        return new QLabel(QStringLiteral("view %1").arg(viewId));
    }
    int64_t lastId = -1;
    Value lastArguments;
};

// Stands for a factory that fails without throwing; createView has to turn the null widget into
// PlatformViewError.
class NullFactory final : public PlatformViewFactory
{
public:
    QWidget *create(int64_t, const Value &) override { return nullptr; }
};

// What the fake entry points saw when the engine called them.
struct EntryRecord {
    int calls = 0;
    QStringList keysAtLaunch;
    bool contextComplete = false;
};
// Global because an entry function receives only the AppContext and has no other way to report to
// the test.
EntryRecord g_entry;

QWidget *recordingEntry(const AppContext *context)
{
    ++g_entry.calls;
    g_entry.contextComplete = context->abiVersion == kAppAbiVersion && context->messenger
        && context->platformViews && context->services && context->viewHost;
    g_entry.keysAtLaunch = context->viewHost->pluginRegistry().registeredKeys();
    // Returned without a parent; the host takes it over as its child.
    auto *root = new QLabel(QStringLiteral("root"));
    root->setObjectName(QStringLiteral("fakeRoot"));
    return root;
}

QWidget *nullEntry(const AppContext *)
{
    return nullptr;
}

// The exception text has to reach the launch failure reason: the entry-throws row looks for "no
// theme" in it.
QWidget *throwingEntry(const AppContext *)
{
    throw std::runtime_error("no theme");
}

} // namespace

class RegistriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pluginRegistryKeepsOneRegistrarPerKeyInOrder();
    void serviceLookupByInterface();
    void platformViewsCreateEmbedReportAndDispose();
    void platformViewErrors();
    void viewHostLaunchesAfterRegistration();
    void viewHostLaunchFailures_data();
    void viewHostLaunchFailures();
    void viewHostLoadsTheRealAppLibrary();
};

void RegistriesTest::pluginRegistryKeepsOneRegistrarPerKeyInOrder()
{
    BinaryMessenger messenger;
    PlatformViewRegistry views;
    ServiceRegistry services;
    PluginRegistry registry(messenger, views, services);

    PluginRegistrar &b = registry.registrarForPlugin(QStringLiteral("B"));
    PluginRegistrar &a = registry.registrarForPlugin(QStringLiteral("A"));
    // Asking again for B returns the same registrar by address and adds no second key, so the list
    // stays B, A: the order of first request, not the alphabet.
    QCOMPARE(&registry.registrarForPlugin(QStringLiteral("B")), &b);
    QCOMPARE(registry.registeredKeys(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    QCOMPARE(&a.messenger(), &messenger);
    QVERIFY(registry.hasPlugin(QStringLiteral("A")));
    QVERIFY(!registry.hasPlugin(QStringLiteral("C")));

    // A published service belongs to its registrar and is named by its key.
    QPointer<QObject> service = new platform::MemoryPreferenceStore();
    a.publishService(service);
    QCOMPARE(service->parent(), &a);
    QCOMPARE(services.publishedNames(), QStringList({QStringLiteral("A")}));
}

void RegistriesTest::serviceLookupByInterface()
{
    ServiceRegistry services;
    // find answers null when nothing matches, while require throws, so callers choose by whether
    // they can go on without the service.
    QVERIFY(!services.find<platform::PreferenceStore>());
    try {
        services.require<platform::PreferenceStore>();
        QFAIL("a missing service must fail");
    } catch (const MissingPluginError &e) {
        QVERIFY2(e.text().contains(QLatin1String("PreferenceStore")), qPrintable(e.text()));
    }

    // Objects that do not implement the interface are passed over.
    QObject unrelated;
    platform::MemoryPreferenceStore store;
    // Published first, so a lookup that took the first object without testing its interface would
    // fail here.
    services.publish(QStringLiteral("Unrelated"), &unrelated);
    services.publish(QStringLiteral("MemoryPreferenceStore"), &store);
    platform::PreferenceStore *found = services.find<platform::PreferenceStore>();
    QCOMPARE(found, static_cast<platform::PreferenceStore *>(&store));
    services.require<platform::PreferenceStore>().setString(QStringLiteral("user_email"), QStringLiteral("a@b.c"));
    QCOMPARE(store.string(QStringLiteral("user_email")), std::optional<QString>(QStringLiteral("a@b.c")));
}

void RegistriesTest::platformViewsCreateEmbedReportAndDispose()
{
    PlatformViewRegistry views;
    auto factory = std::make_shared<LabelFactory>();
    QVERIFY(views.registerViewFactory(QStringLiteral("test/label"), factory));
    // A taken type is refused with false and the first factory stays: further down, the second
    // view's id arrives in factory->lastId.
    QVERIFY(!views.registerViewFactory(QStringLiteral("test/label"), std::make_shared<LabelFactory>()));

    // Starts without a layout; the indexOf check below relies on createView having installed one.
    QWidget container;
    QSignalSpy created(&views, &PlatformViewRegistry::viewCreated);
    const Value args = Value::list({Value("init"), Value(1.5)});
    const int64_t first = views.createView(QStringLiteral("test/label"), args, codec(), &container);
    const int64_t second = views.createView(QStringLiteral("test/label"), Value(), codec(), &container);
    QCOMPARE(first, int64_t(0));
    QCOMPARE(second, int64_t(1));
    QCOMPARE(created.count(), 2);
    QCOMPARE(created.at(0).at(0).toLongLong(), 0);
    QCOMPARE(factory->lastId, int64_t(1));

    // QPointer clears itself when the widget is destroyed. No event loop runs between disposeView
    // and the check after it, so the view has to be deleted at once, not with deleteLater.
    QPointer<QWidget> firstView = views.view(first);
    QVERIFY(firstView);
    QCOMPARE(firstView->parentWidget(), &container);
    QVERIFY(container.layout()->indexOf(firstView) >= 0);

    views.disposeView(first);
    QVERIFY(!firstView);
    QVERIFY(!views.view(first));
    QVERIFY(views.view(second));
    // Ids are never reused.
    QCOMPARE(views.createView(QStringLiteral("test/label"), Value(), codec(), &container), int64_t(2));
}

void RegistriesTest::platformViewErrors()
{
    PlatformViewRegistry views;
    QWidget container;
    QVERIFY_THROWS_EXCEPTION(PlatformViewError, views.createView(QStringLiteral("nope"), Value(), codec(), &container));

    views.registerViewFactory(QStringLiteral("test/null"), std::make_shared<NullFactory>());
    QVERIFY_THROWS_EXCEPTION(PlatformViewError, views.createView(QStringLiteral("test/null"), Value(), codec(), &container));

    // Creation arguments that cannot be encoded are an error, not a crash.
    struct Opaque final : CustomValue {
        int typeTag() const override { return 200; }
        bool equals(const CustomValue &) const override { return true; }
    };
    views.registerViewFactory(QStringLiteral("test/label"), std::make_shared<LabelFactory>());
    // The plain codec throws EncodingError for a custom value it has no writer for, and createView
    // has to report that as PlatformViewError.
    QVERIFY_THROWS_EXCEPTION(PlatformViewError,
                             views.createView(QStringLiteral("test/label"), Value(std::make_shared<Opaque>()), codec(), &container));
    views.disposeView(42); // unknown ids are ignored
}

void RegistriesTest::viewHostLaunchesAfterRegistration()
{
    g_entry = {};
    ViewHost::Options options;
    options.entry = &recordingEntry;
    ViewHost host(options);
    // Attaching the spy after construction loses nothing, because the launch waits for the event
    // loop, which first runs in launched.wait().
    QSignalSpy launched(&host, &ViewHost::launched);
    // Registration right after the host is made, as the main window does it.
    host.pluginRegistry().registrarForPlugin(QStringLiteral("First"));
    host.pluginRegistry().registrarForPlugin(QStringLiteral("Last"));
    QVERIFY(!host.isLaunched());

    QVERIFY(launched.wait());
    QCOMPARE(g_entry.calls, 1);
    QVERIFY(g_entry.contextComplete);
    QCOMPARE(g_entry.keysAtLaunch, QStringList({QStringLiteral("First"), QStringLiteral("Last")}));
    QVERIFY(host.rootWidget());
    QCOMPARE(host.rootWidget()->objectName(), QStringLiteral("fakeRoot"));
    QCOMPARE(host.rootWidget()->parentWidget(), &host);

    // The UI starts once.
    QVERIFY(host.launch());
    QCOMPARE(g_entry.calls, 1);
}

void RegistriesTest::viewHostLaunchFailures_data()
{
    QTest::addColumn<QString>("library");
    // 0 leaves Options::entry null so that the library is used, 1 picks nullEntry and 2
    // throwingEntry. Rows with a fake entry leave the library path empty.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing-library") << QStringLiteral("missing/libApp.so") << 0 << QStringLiteral("does not exist");
    QTest::newRow("not-a-library") << QStringLiteral("garbage/libApp.so") << 0 << QStringLiteral("could not be loaded");
    // This library loads but lacks the symbol, so the failure comes from the lookup and not from
    // loading.
    QTest::newRow("no-entry-point") << QStringLiteral(BINARY_DIR "/bin/libengine.so") << 0
                                    << QStringLiteral("has no entry point roamwell_app_main");
    QTest::newRow("entry-returns-nothing") << QString() << 1 << QStringLiteral("did not build its root widget");
    QTest::newRow("entry-throws") << QString() << 2 << QStringLiteral("no theme");
}

void RegistriesTest::viewHostLaunchFailures()
{
    QFETCH(QString, library);
    QFETCH(int, entry);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("garbage")));
    QFile garbage(dir.filePath(QStringLiteral("garbage/libApp.so")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an ELF file");
    garbage.close();

    ViewHost::Options options;
    // Both are off so the test makes the launch attempt itself and lives on to read the failure.
    options.autoLaunch = false;
    options.exitOnLaunchFailure = false;
    // Relative rows land in the temporary directory, where garbage/ exists and missing/ does not;
    // absolute and empty paths pass unchanged.
    options.appLibraryPath = QDir::isAbsolutePath(library) || library.isEmpty() ? library : dir.filePath(library);
    options.entry = entry == 1 ? &nullEntry : entry == 2 ? &throwingEntry : nullptr;
    ViewHost host(options);
    QSignalSpy failed(&host, &ViewHost::launchFailed);

    // Has to come before launch(). It also makes the test fail if the critical message is not
    // logged.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Roamwell cannot start: ")));
    QVERIFY(!host.launch());
    QCOMPARE(failed.count(), 1);
    const QString reason = failed.at(0).at(0).toString();
    QVERIFY2(reason.contains(expected), qPrintable(reason));
    QVERIFY(!host.isLaunched());
}

void RegistriesTest::viewHostLoadsTheRealAppLibrary()
{
    ViewHost::Options options;
    options.autoLaunch = false;
    options.exitOnLaunchFailure = false;
    options.appLibraryPath = QStringLiteral(BINARY_DIR "/bin/libApp.so");
    ViewHost host(options);
    QVERIFY2(host.launch(), qPrintable(host.launchError()));
    QVERIFY(host.rootWidget());
    QCOMPARE(host.rootWidget()->parentWidget(), &host);
}

// Widgets need the application object this macro creates, and launched.wait() needs an event loop.
QTEST_MAIN(RegistriesTest)
#include "tst_registries.moc"
