#pragma once

// What the timeline screen tests share: a signed-in session over a recording transport that
// answers by route, the engine's channels and an image chooser fake, a trip context over a
// fixture graph whose reloads are counted, and a navigator that records snack bars.

#include "app/core/testing/recordingtransport.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakeimagechooser.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "tests/hub/hubtest.h"

#include <QApplication>
#include <QChildEvent>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace timelinestest {

inline Json fixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/timelines/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

inline QString apiPath(const QString &path)
{
    return QStringLiteral("/travel/api/v1") + path;
}

// One screen test's world, torn down after each test function.
class Harness
{
public:
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::unique_ptr<TestSession> session;
    engine::BinaryMessenger messenger;
    engine::ServiceRegistry services;
    platform::FakeImageChooser chooser;
    engine::AppContext platform;
    std::shared_ptr<TripGraphSource> source = std::make_shared<TripGraphSource>();
    std::unique_ptr<ui::Navigator> nav = std::make_unique<ui::Navigator>();
    QStringList messages;
    int reloads = 0;

    explicit Harness(const Json &graph)
    {
        session = std::make_unique<TestSession>(transport);
        transport->enqueue(200, bodyOf(signInReply(1, QStringLiteral("Ana Souza"))));
        if (!runTask((*session)->signIn(QStringLiteral("ana@example.test"), QStringLiteral("pw"))).value)
            qFatal("sign-in failed");
        transport->clear();
        services.publish(QStringLiteral("FilePickerPlugin"), &chooser);
        platform.messenger = &messenger;
        platform.services = &services;
        (*session)->setPlatform(&platform);
        source->replace(graph);
        source->setLoader([this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        });
        transport->setHandler([this](const HttpRequest &request) { return answer(request); });
        nav->resize(480, 800);
        nav->snackBars()->setStandardDuration(std::chrono::milliseconds(20));
        QObject::connect(nav->snackBars(), &ui::SnackBarHost::messageShown,
                         [this](const QString &text) { messages.append(text); });
        auto *home = new QWidget;
        nav->setHome(home);
        nav->show();
    }
    ~Harness()
    {
        // Screens may still resume after the harness has gone (a pushed page completes later):
        // nothing of it is reachable from then on.
        source->setLoader({});
        transport->setHandler({});
        nav.reset();
        (*session)->setPlatform(nullptr);
    }

    TripContext context() const { return TripContext(**session, 7, source); }

    // The reply of a route, "GET /trips/7/timelines"; routes not set answer 200 with {}.
    void route(const QString &methodAndPath, int status, const Json &body)
    {
        m_routes.insert(methodAndPath, jsonResponse(status, body));
    }
    void route(const QString &methodAndPath, const Json &body) { route(methodAndPath, 200, body); }

    // The requests sent so far as "METHOD /path", without the API prefix.
    QStringList sent() const
    {
        QStringList out;
        for (const HttpRequest &r : transport->requests())
            out.append(QString::fromLatin1(r.method) + u' ' + r.url.path().mid(apiPath(QString()).size()));
        return out;
    }
    Json lastBody(const QString &methodAndPath) const
    {
        const QStringList all = sent();
        const qsizetype at = all.lastIndexOf(methodAndPath);
        if (at < 0)
            return Json();
        return Json::parse(transport->requests().at(at).body.toStdString());
    }

    // The modal with this name once it shows.
    ui::Modal *modal(const QString &name) const
    {
        ui::Modal *found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            found = nav->findChild<ui::Modal *>(name);
            return found && found->isVisible();
        });
        return shown ? found : nullptr;
    }

private:
    HttpResponse answer(const HttpRequest &request) const
    {
        const QString key = QString::fromLatin1(request.method) + u' '
                            + request.url.path().mid(apiPath(QString()).size());
        const auto it = m_routes.constFind(key);
        return it != m_routes.constEnd() ? *it : jsonResponse(200, Json::object());
    }

    QHash<QString, HttpResponse> m_routes;
};


// Every width the widgets a list makes are given, from the moment each is made inside the list's
// content (its cards and their parts). A card laid out at a width it is not shown at shapes its
// texts there for nothing, a word to a line; an emoji in them is decoded again each time.
class GivenWidths final : public QObject
{
public:
    explicit GivenWidths(QWidget *content) { content->installEventFilter(this); }

    // Where a card named cardName, or one of its labels, was given a width other than the one it
    // has now; empty when none was. cards counts the cards made since.
    QString elsewhere(const QString &cardName, int *cards) const
    {
        *cards = 0;
        for (auto it = m_given.cbegin(); it != m_given.cend(); ++it) {
            auto *card = qobject_cast<QWidget *>(it.key());
            if (!card || card->objectName() != cardName)
                continue;
            ++*cards;
            QList<QWidget *> widgets{card};
            for (QLabel *label : card->findChildren<QLabel *>())
                widgets.append(label);
            for (QWidget *widget : widgets) {
                const QList<int> widths = m_given.value(widget);
                if (std::any_of(widths.cbegin(), widths.cend(), [widget](int width) { return width != widget->width(); })) {
                    QStringList given;
                    for (int width : widths)
                        given.append(QString::number(width));
                    return QStringLiteral("%1 given widths %2, shown at %3")
                        .arg(widget->objectName(), given.join(u' '))
                        .arg(widget->width());
                }
            }
        }
        return {};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::Resize) {
            m_given[watched].append(static_cast<QResizeEvent *>(event)->size().width());
        }
        return false;
    }

private:
    QHash<QObject *, QList<int>> m_given;
};

// Scrolls the list to its end a page at a time; then where a card named cardName that the scroll
// made, or one of its labels, was given a width other than the one the list shows it at (empty
// when none was, or "no card made" when the scroll made none).
inline QString widthsGivenWhileScrolling(ui::LongList *list, const QString &cardName)
{
    GivenWidths widths(list->widget());
    QScrollBar *bar = list->verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    int cards = 0;
    const QString failure = widths.elsewhere(cardName, &cards);
    // The scroll made cards of its own, not only showed those of the first screen again.
    return cards > 0 ? failure : QStringLiteral("no card made");
}

} // namespace timelinestest
