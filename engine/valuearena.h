#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace engine {

// Memory for the lists and maps of one decoded message: taken from the system in a few large
// chunks and handed out in order while the message is read, so a large message costs a few
// allocations instead of one per container, and is given back as a whole when the last
// container that keeps it is gone. Once the message is read the arena is sealed: it hands out
// nothing more, so containers of a decoded tree may be used from any thread.
//
// The process keeps the largest chunk of the last large arena it gave back, for the next large
// message: its pages are already there, where fresh ones would be cleared by the system again.
// It is kept only once no container uses the arena any more. Its first 64 MiB stay ready, as
// the heap keeps free memory; the rest is marked free to the system meanwhile (reclaimed under
// memory pressure, reused as it is otherwise).
//
// A large message may be read by several threads at once, each into its own lane: a run of the
// arena's memory of its own, so handing out memory takes no lock; only a lane that runs out takes
// the arena's lock for a new chunk.
class ValueArena
{
public:
    // Where one thread takes memory of the arena from.
    class Lane
    {
    public:
        ValueArena *arena() const noexcept { return m_arena; }
        void *allocate(std::size_t bytes, std::size_t alignment)
        {
            const auto at = (reinterpret_cast<std::size_t>(m_next) + alignment - 1) & ~(alignment - 1);
            if (m_next && at + bytes <= reinterpret_cast<std::size_t>(m_end)) {
                m_next = reinterpret_cast<char *>(at + bytes);
                return reinterpret_cast<void *>(at);
            }
            return m_arena->allocateInNewChunk(*this, bytes, alignment);
        }

    private:
        friend class ValueArena;
        ValueArena *m_arena = nullptr;
        char *m_next = nullptr;
        char *m_end = nullptr;
        std::size_t m_nextChunkSize = 0;
    };

    // Starts with a chunk of at least firstChunk bytes; later chunks double. The caller holds
    // the one reference.
    static ValueArena *create(std::size_t firstChunk);

    ValueArena(const ValueArena &) = delete;
    ValueArena &operator=(const ValueArena &) = delete;

    // While one thread alone reads the message, and the reader's own reference keeps the count
    // above zero, the count needs no locked instructions; once sealed or shared it does.
    void retain() noexcept
    {
        if (!m_counted)
            m_references.store(m_references.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else
            m_references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (!m_counted)
            m_references.store(m_references.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        else if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    bool sealed() const noexcept { return m_sealed; }
    void seal() noexcept
    {
        m_sealed = true;
        m_counted = true;
    }

    // The reading thread's own lane. Only while not sealed.
    Lane &lane() noexcept { return m_lane; }
    void *allocate(std::size_t bytes, std::size_t alignment) { return m_lane.allocate(bytes, alignment); }

    // Lets lanes, for threads that read parts of the message at the same time, take the room
    // left in the reading thread's lane, a run at a time in the order they ask for it (so the
    // memory in use stays together at the start of a kept chunk); from now on the count of
    // references is kept with locked instructions. Called by the reading thread before the
    // others start.
    void share(std::span<Lane *const> lanes) noexcept;

    // The lane the lists and maps allocated on this thread go to; null for the heap.
    static Lane *allocatingFrom() noexcept { return t_allocatingFrom; }

    // While it lives, lists and maps allocated on this thread go to lane. Only the decoder
    // makes one, around sizing a container it is about to fill.
    class AllocatingScope
    {
    public:
        explicit AllocatingScope(Lane *lane) noexcept : m_previous(t_allocatingFrom)
        {
            t_allocatingFrom = lane;
        }
        ~AllocatingScope() { t_allocatingFrom = m_previous; }
        AllocatingScope(const AllocatingScope &) = delete;
        AllocatingScope &operator=(const AllocatingScope &) = delete;

    private:
        Lane *m_previous;
    };

private:
    struct Chunk;

    explicit ValueArena(std::size_t firstChunk)
    {
        m_lane.m_arena = this;
        m_lane.m_nextChunkSize = firstChunk;
    }
    ~ValueArena();
    void *allocateInNewChunk(Lane &lane, std::size_t bytes, std::size_t alignment);
    static Chunk *chunkAt(void *memory, std::size_t mappedBytes, std::size_t room) noexcept;
    // The lock is held, or only the reading thread knows the arena.
    void use(Lane &lane, Chunk *chunk) noexcept;

    static inline thread_local Lane *t_allocatingFrom = nullptr;

    std::atomic<std::size_t> m_references{1};
    bool m_sealed = false;
    // Whether other threads may change the count (sealed, or shared while being read).
    bool m_counted = false;
    Lane m_lane;
    // Guards the list of chunks once lanes are shared.
    std::mutex m_chunksMutex;
    // The room the lanes share, taken a run at a time; the end is 0 until shared.
    std::atomic<std::uintptr_t> m_sharedNext{0};
    std::uintptr_t m_sharedEnd = 0;
    std::size_t m_sharedRun = 0;
    Chunk *m_chunks = nullptr;
};

} // namespace engine
