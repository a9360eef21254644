#include "engine/slicepool.h"

#include <algorithm>

namespace engine {

SlicePool &SlicePool::instance()
{
    // With more, a long message was coded no faster (the work is bound by memory, and reading
    // by the one thread cutting the message into slices), only at a higher cost in processor
    // time.
    constexpr std::size_t kMostThreads = 3;
    // Never destroyed: its threads wait for work until the process ends.
    static auto *pool = new SlicePool(
        std::min<std::size_t>(kMostThreads, std::max(1u, std::thread::hardware_concurrency()) - 1));
    return *pool;
}

SlicePool::SlicePool(std::size_t threads) : m_threads(threads)
{
    for (std::size_t i = 0; i < threads; ++i)
        std::thread([this] { work(); }).detach();
}

void SlicePool::requeue(Batch &batch)
{
    const bool open = m_threads != 0 && batch.m_next < batch.m_available;
    if (open && !batch.m_queued)
        m_open.push_back(&batch);
    else if (!open && batch.m_queued)
        m_open.erase(std::find(m_open.begin(), m_open.end(), &batch));
    batch.m_queued = open;
}

std::size_t SlicePool::take(Batch &batch)
{
    const std::size_t slice = batch.m_next++;
    ++batch.m_running;
    requeue(batch);
    return slice;
}

void SlicePool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_offered.wait(lock, [this] { return !m_open.empty(); });
        Batch &batch = *m_open.front();
        const std::size_t slice = take(batch);
        lock.unlock();
        batch.m_run(slice);
        lock.lock();
        if (--batch.m_running == 0 && batch.m_next == batch.m_count)
            batch.m_finished.notify_all();
    }
}

void SlicePool::offer(Batch &batch, std::size_t upTo)
{
    std::size_t added = 0;
    {
        const std::lock_guard lock(m_mutex);
        const std::size_t available = std::min(upTo, batch.m_count);
        if (available <= batch.m_available)
            return;
        added = available - std::max(batch.m_available, batch.m_next);
        batch.m_available = available;
        requeue(batch);
    }
    if (added > 1)
        m_offered.notify_all();
    else if (added == 1)
        m_offered.notify_one();
}

void SlicePool::finish(Batch &batch)
{
    std::unique_lock lock(m_mutex);
    batch.m_available = batch.m_count;
    requeue(batch);
    while (batch.m_next < batch.m_count) {
        const std::size_t slice = take(batch);
        lock.unlock();
        batch.m_run(slice);
        lock.lock();
        --batch.m_running;
    }
    // Slices taken by other threads: they run now, none of them waits for this thread.
    batch.m_finished.wait(lock, [&batch] { return batch.m_running == 0; });
}

} // namespace engine
