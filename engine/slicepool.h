#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few threads, made on first use and kept for the life of the process, that share the
// slices of large messages with the thread coding them. The calling thread runs slices too:
// whatever nobody else has taken when it is free, so a batch finishes even when every thread
// of the pool is busy, and a slice may itself code a message and start a batch of its own.
class SlicePool
{
public:
    // Slices numbered from 0 to count - 1, each run once, by any thread. run must not throw.
    class Batch
    {
    public:
        Batch(std::size_t count, std::function<void(std::size_t)> run)
            : m_count(count), m_run(std::move(run))
        {
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        friend class SlicePool;
        std::size_t m_count;
        std::function<void(std::size_t)> m_run;
        std::size_t m_next = 0;
        // Slices below this may be taken now.
        std::size_t m_available = 0;
        std::size_t m_running = 0;
        bool m_queued = false;
        std::condition_variable m_finished;
    };

    static SlicePool &instance();

    // Threads besides the caller's that may take slices.
    std::size_t helpers() const noexcept { return m_threads; }

    // Lets the pool's threads take the batch's slices below upTo (all by default), for slices
    // that can only start once others are known; called again as more can. The caller must
    // then finish() the batch. No thread ever waits inside a slice for one to become
    // available: a slice is taken only by a thread that can run it at once.
    void offer(Batch &batch, std::size_t upTo = std::size_t(-1));
    // Runs the slices nobody has taken yet (all are available from now on), then waits for
    // those taken by other threads.
    void finish(Batch &batch);
    // offer() and finish() at once.
    void run(Batch &batch)
    {
        offer(batch);
        finish(batch);
    }

private:
    explicit SlicePool(std::size_t threads);
    void work();
    // The lock is held for these.
    std::size_t take(Batch &batch);
    // Keeps the batch in the queue while it has slices to take.
    void requeue(Batch &batch);

    std::size_t m_threads;
    std::mutex m_mutex;
    std::condition_variable m_offered;
    // Batches with slices nobody has taken yet, oldest first.
    std::deque<Batch *> m_open;
};

} // namespace engine
