#pragma once

// Test doubles for the session's stores and a transport whose replies the test releases.

#include "app/core/httptransport.h"
#include "app/securestore.h"
#include "platform/ui/completion.h"

#include <QHash>
#include <QList>

#include <stdexcept>

// The secure store in memory; it can act as a machine without a keyring.
class FakeSecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw std::runtime_error("keyring locked");
        const auto it = entries.constFind(key);
        co_return it == entries.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (noKeyring)
            memoryOnly = true;
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        entries.remove(key);
        co_return;
    }
    bool keepsInMemoryOnly() const override { return memoryOnly; }

    QHash<QString, QString> entries;
    bool noKeyring = false;
    bool memoryOnly = false;
    bool failReads = false;
};

// Holds every request until the test answers it, so that a screen's busy state can be seen.
class GatedTransport final : public HttpTransport
{
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        ui::Completion<HttpResponse> reply;
        pending.append({std::move(request), reply});
        const auto answer = co_await reply;
        if (!answer)
            throw std::runtime_error("request dropped");
        co_return *answer;
    }

    // Answers the oldest request still open.
    void answer(int status, const QByteArray &body)
    {
        for (auto &entry : pending) {
            if (!entry.second.isDone()) {
                HttpResponse response;
                response.status = status;
                response.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
                response.body = body;
                entry.second.complete(response);
                return;
            }
        }
        throw std::logic_error("no request waits for an answer");
    }
    int openCount() const
    {
        int n = 0;
        for (const auto &entry : pending)
            n += entry.second.isDone() ? 0 : 1;
        return n;
    }

    QList<std::pair<HttpRequest, ui::Completion<HttpResponse>>> pending;
};
