#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace ui {

// A one-shot result that a coroutine can co_await: a pushed page's pop value, a closed sheet's
// answer. Copies share one state. The first complete() or abandon() wins; later ones are ignored.
//
// NOTE: the awaiting coroutine is resumed from the event loop, never from inside complete(), so
// the code that completes (a pop, a dialog closing) finishes its own work before the waiter runs.
template<typename T>
class Completion
{
    struct State
    {
        bool done = false;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Completion() : m_state(std::make_shared<State>()) {}

    void complete(T value) { finish(std::optional<T>(std::move(value))); }
    // Completes with nothing: the page or dialog went away without an answer.
    void abandon() { finish(std::nullopt); }
    bool isDone() const { return m_state->done; }

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        std::optional<T> await_resume() { return std::move(state->value); }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    void finish(std::optional<T> value)
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->value = std::move(value);
        if (auto handle = std::exchange(m_state->waiter, {})) {
            if (auto *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
            else
                handle.resume();
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace ui
