/*
 * Gives a test a signed-in app without a network. Each request goes to the recording transport, is
 * turned into a "METHOD path" key and is answered from routes. The table is searched at the time
 * of the request, so a test can change a reply while a screen is open. Tests read back what was
 * sent with calls() and bodies(), often after clearing the transport, and look for open sheets
 * with findShown().
 */
#pragma once

// What the packing and master-inventory tests share: a signed-in session over a recording
// transport that answers by route, a trip context over a small graph, and a window.

#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "tests/hub/hubtest.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

#include <map>

inline Json packingFixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/packing/") + name);
    // Ends the whole run here, where the missing name is known, rather than later in the JSON
    // parser.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

// A string list from literals (the build forbids implicit conversions from char arrays).
inline QStringList qsl(std::initializer_list<QAnyStringView> items)
{
    QStringList out;
    for (QAnyStringView item : items)
        out.append(item.toString());
    return out;
}

// Hidden matches are passed over, so a closed sheet that still awaits its deletion does not count.
// The result is null when nothing visible has the name.
template<typename T>
T *findShown(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // findChildren() searches descendants only, so the window itself is tested separately.
        if (auto *self = qobject_cast<T *>(top); self && top->objectName() == name && top->isVisible())
            return self;
        for (T *child : top->findChildren<T *>(name)) {
            if (child->isVisible())
                return child;
        }
    }
    return nullptr;
}

struct PackingHarness
{
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::unique_ptr<TestSession> session;
    std::shared_ptr<TripGraphSource> source = std::make_shared<TripGraphSource>();
    // Declared after the session, so it is destroyed first, together with the screens that were
    // given that session.
    std::unique_ptr<ui::Navigator> nav;
    QStringList snackBars;
    // Replies by "METHOD path"; anything else gets {} with 200. A status of 0 fails the request.
    std::map<QString, std::pair<int, Json>> routes;

    explicit PackingHarness(const Json &graph)
    {
        session = std::make_unique<TestSession>(transport);
        // The reply is queued because no handler is set yet. The later clear() takes the sign-in
        // out of the record, so tests see only their own requests.
        transport->enqueue(200, bodyOf(signInReply(1, QStringLiteral("Ana Souza"))));
        if (!runTask((*session)->signIn(QStringLiteral("ana@example.test"), QStringLiteral("pw"))).value)
            qFatal("sign-in failed");
        transport->clear();
        source->replace(graph);
        source->setLoader([]() -> QCoro::Task<> { co_return; });
        // The handler keeps this pointer, so the harness must stay at its address for as long as
        // requests are made.
        transport->setHandler([this](const HttpRequest &request) {
            const QString key = QString::fromLatin1(request.method) + u' ' + pathOf(request);
            const auto it = routes.find(key);
            if (it == routes.end())
                return jsonResponse(200, Json::object());
            return jsonResponse(it->second.first, it->second.second);
        });
        nav = std::make_unique<ui::Navigator>();
        nav->resize(480, 900);
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        nav->setHome(home);
        QObject::connect(nav->snackBars(), &ui::SnackBarHost::messageShown,
                         [this](const QString &text) { snackBars.append(text); });
        nav->show();
    }

    static QString pathOf(const HttpRequest &request)
    {
        QString path = request.url.path();
        // Drops what stands before the first "/packing": /a/7/packing/lists/5 becomes
        // /packing/lists/5. Other paths stay whole.
        const qsizetype at = path.indexOf(QStringLiteral("/packing"));
        return at >= 0 ? path.mid(at) : path;
    }

    TripContext context() const { return TripContext(**session, 7, source); }

    // The requests as "METHOD path".
    QStringList calls() const
    {
        QStringList out;
        for (const HttpRequest &request : transport->requests())
            out.append(QString::fromLatin1(request.method) + u' ' + pathOf(request));
        return out;
    }
    // In the same order as calls(), so equal positions belong to the same request.
    QStringList bodies() const
    {
        QStringList out;
        for (const HttpRequest &request : transport->requests())
            out.append(QString::fromUtf8(request.body));
        return out;
    }
};
