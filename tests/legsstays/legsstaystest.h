#pragma once

// What the leg and stay tests share: a signed-out session over a recording transport, a trip
// context over a fixture graph whose reloads are counted, and a window to open sheets on.

#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/snackbarhost.h"
#include "tests/hub/hubtest.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace legsstays {

inline Json fixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/legsstays/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

inline HttpResponse reply(int status, const Json &value)
{
    HttpResponse response;
    response.status = status;
    response.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    response.body = QByteArray::fromStdString(value.dump());
    return response;
}

// One request as "METHOD /path", the path without the API's base.
inline QString line(const HttpRequest &request)
{
    QString path = request.url.path();
    const qsizetype base = path.indexOf(QStringLiteral("/api/v1"));
    if (base >= 0)
        path = path.mid(base + 7);
    return QString::fromLatin1(request.method) + u' ' + path;
}

inline Json bodyJson(const HttpRequest &request)
{
    return Json::parse(request.body.toStdString());
}

// A trip over a graph: every unqueued request gets 200 with "[]" for GET and "{}" otherwise.
class TestTrip
{
public:
    explicit TestTrip(const Json &graph)
        : m_transport(std::make_shared<RecordingTransport>())
        , m_session(m_transport)
        , m_source(std::make_shared<TripGraphSource>())
    {
        m_transport->setHandler([](const HttpRequest &request) {
            return reply(200, request.method == "GET" ? Json::array() : Json::object());
        });
        m_source->replace(graph);
        m_source->setLoader([this]() { return load(); });
    }

    TripContext context() const { return TripContext(*m_session, 7, m_source); }
    RecordingTransport &transport() const { return *m_transport; }
    TripGraphSource &source() const { return *m_source; }
    int reloads() const { return m_reloads; }
    // The graph the next reload puts in place (the same one by default).
    void setNextGraph(Json graph) { m_next = std::move(graph); }

    QStringList requestLines() const
    {
        QStringList lines;
        for (const HttpRequest &request : m_transport->requests())
            lines << line(request);
        return lines;
    }

private:
    QCoro::Task<> load()
    {
        ++m_reloads;
        if (m_next)
            m_source->replace(*m_next);
        co_return;
    }

    std::shared_ptr<RecordingTransport> m_transport;
    TestSession m_session;
    std::shared_ptr<TripGraphSource> m_source;
    int m_reloads = 0;
    std::optional<Json> m_next;
};

// A navigator showing one page, recording the snack bars shown on it.
class Window
{
public:
    explicit Window(QWidget *home)
        : m_nav(std::make_unique<ui::Navigator>())
    {
        m_nav->resize(480, 800);
        m_nav->setHome(home);
        QObject::connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown,
                         [this](const QString &text) { m_messages.append(text); });
        m_nav->show();
    }

    ui::Navigator *navigator() const { return m_nav.get(); }
    QStringList messages() const { return m_messages; }

    template<typename T>
    T *sheet() const
    {
        for (auto *modal : m_nav->findChildren<ui::Modal *>()) {
            if (modal->isVisible()) {
                if (auto *found = modal->findChild<T *>())
                    return found;
            }
        }
        return nullptr;
    }

private:
    std::unique_ptr<ui::Navigator> m_nav;
    QStringList m_messages;
};

// A plain page to open sheets on.
inline ui::Page *blankPage()
{
    auto *page = new ui::Page;
    page->setBody(new QWidget);
    return page;
}

} // namespace legsstays
