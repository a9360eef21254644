#pragma once

// Helpers shared by the engine tests: QTest printing of values and waiting for tasks.
#include "engine/value.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <exception>
#include <optional>

namespace engine {
inline char *toString(const Value &value)
{
    return QTest::toString(QString::fromStdString(value.debugString()));
}
} // namespace engine

Q_DECLARE_METATYPE(engine::Value)

namespace enginetest {

template<typename T>
struct Outcome {
    bool finished = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T, typename Awaitable>
QCoro::Task<> collect(Awaitable awaitable, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        outcome->value = co_await std::move(awaitable);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    loop->quit();
}

// Runs the event loop until the task or awaitable has finished (at most ten seconds) and
// returns its value or its failure. QCoro::waitFor is not used: it drops failures.
template<typename T, typename Awaitable>
Outcome<T> wait(Awaitable awaitable)
{
    Outcome<T> outcome;
    QEventLoop loop;
    collect<T>(std::move(awaitable), &outcome, &loop);
    if (!outcome.finished) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return outcome;
}

// The value, or an empty optional after a failure or a timeout (the test then fails).
template<typename T, typename Awaitable>
T valueOf(Awaitable awaitable)
{
    Outcome<T> outcome = wait<T>(std::move(awaitable));
    if (!outcome.finished)
        throw std::runtime_error("timed out");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

} // namespace enginetest
