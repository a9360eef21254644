#pragma once

// Runs a task to its end in a test and hands back its failure, if any.
#include <QCoro/QCoroTask>

#include <exception>

namespace testing {

// QCoro's waitFor never returns when the task throws, so the failure is caught inside.
inline std::exception_ptr outcomeOf(QCoro::Task<void> task)
{
    struct Outcome {
        std::exception_ptr failure;
    };
    auto run = [](QCoro::Task<void> t) -> QCoro::Task<Outcome> {
        try {
            co_await std::move(t);
        } catch (...) {
            co_return Outcome{std::current_exception()};
        }
        co_return Outcome{};
    };
    return QCoro::waitFor(run(std::move(task))).failure;
}

// The text of the exception the failure holds, or an empty text for none.
template<class E>
QString failureText(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const E &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QStringLiteral("unexpected failure: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace testing
