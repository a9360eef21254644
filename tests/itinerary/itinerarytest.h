#pragma once

// What the itinerary tests share: a signed-in session over a recording transport, a trip
// context over a fixture graph whose reloads are counted, a window to open screens in, and
// lookups of the sheets and dialogs those screens open.

#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "tests/hub/hubtest.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

inline Json itineraryFixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/itinerary/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

// The first visible widget of the application with this type and object name.
template<typename T>
T *findShown(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *self = qobject_cast<T *>(top); self && top->objectName() == name && top->isVisible())
            return self;
        for (T *child : top->findChildren<T *>(name)) {
            if (child->isVisible())
                return child;
        }
    }
    return nullptr;
}

struct ItineraryHarness
{
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::unique_ptr<TestSession> session;
    std::shared_ptr<TripGraphSource> source = std::make_shared<TripGraphSource>();
    std::unique_ptr<ui::Navigator> nav;
    int reloads = 0;
    QStringList snackBars;

    explicit ItineraryHarness(const Json &graph)
    {
        session = std::make_unique<TestSession>(transport);
        transport->enqueue(200, bodyOf(signInReply(1, QStringLiteral("Ana Souza"))));
        if (!runTask((*session)->signIn(QStringLiteral("ana@example.test"), QStringLiteral("pw"))).value)
            qFatal("sign-in failed");
        transport->clear();
        source->replace(graph);
        source->setLoader([this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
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

    TripContext context() const { return TripContext(**session, 7, source); }

    // Answers every request with this status and body.
    void answerAll(int status, const Json &body)
    {
        transport->setHandler([status, body](const HttpRequest &) { return jsonResponse(status, body); });
    }

    // The requests other than graph loads, as "METHOD path".
    QStringList calls() const
    {
        QStringList out;
        for (const HttpRequest &request : transport->requests())
            out.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path());
        return out;
    }
    Json lastBody() const { return Json::parse(transport->lastRequest().body.toStdString()); }
};
