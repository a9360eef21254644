#pragma once

// Runs a coroutine to its end inside a test and keeps either its value or the failure it threw.
// NOTE: QCoro::waitFor never returns when the awaited task throws, so the task is wrapped in
// one that catches first.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <variant>

template<typename T>
struct TaskResult
{
    std::optional<T> value;
    std::exception_ptr error;

    // The failure as type E, or nullptr when there is none of that type.
    template<typename E>
    const E *failure() const
    {
        if (!error)
            return nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            static thread_local std::optional<E> kept;
            kept.emplace(e);
            return &*kept;
        } catch (...) {
            return nullptr;
        }
    }
};

template<typename T>
QCoro::Task<TaskResult<T>> captureTask(QCoro::Task<T> task)
{
    TaskResult<T> result;
    try {
        result.value = co_await std::move(task);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

inline QCoro::Task<TaskResult<std::monostate>> captureTask(QCoro::Task<> task)
{
    TaskResult<std::monostate> result;
    try {
        co_await std::move(task);
        result.value = std::monostate{};
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

template<typename T>
auto runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureTask(std::move(task)));
}
