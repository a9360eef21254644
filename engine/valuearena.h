#pragma once

#include <atomic>
#include <cstddef>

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
class ValueArena
{
public:
    // Starts with a chunk of at least firstChunk bytes; later chunks double. The caller holds
    // the one reference.
    static ValueArena *create(std::size_t firstChunk);

    ValueArena(const ValueArena &) = delete;
    ValueArena &operator=(const ValueArena &) = delete;

    // Until the arena is sealed only the thread reading the message knows it, and the reader's
    // own reference keeps the count above zero: the count needs no locked instructions then.
    void retain() noexcept
    {
        if (!m_sealed)
            m_references.store(m_references.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else
            m_references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (!m_sealed)
            m_references.store(m_references.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        else if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    bool sealed() const noexcept { return m_sealed; }
    void seal() noexcept { m_sealed = true; }

    // Only while not sealed.
    void *allocate(std::size_t bytes, std::size_t alignment)
    {
        const auto at = (reinterpret_cast<std::size_t>(m_next) + alignment - 1) & ~(alignment - 1);
        if (m_next && at + bytes <= reinterpret_cast<std::size_t>(m_end)) {
            m_next = reinterpret_cast<char *>(at + bytes);
            return reinterpret_cast<void *>(at);
        }
        return allocateInNewChunk(bytes, alignment);
    }

    // The arena the lists and maps allocated on this thread go to; null for the heap.
    static ValueArena *allocatingFrom() noexcept { return t_allocatingFrom; }

    // While it lives, lists and maps allocated on this thread go to arena. Only the decoder
    // makes one, around sizing a container it is about to fill.
    class AllocatingScope
    {
    public:
        explicit AllocatingScope(ValueArena *arena) noexcept : m_previous(t_allocatingFrom)
        {
            t_allocatingFrom = arena;
        }
        ~AllocatingScope() { t_allocatingFrom = m_previous; }
        AllocatingScope(const AllocatingScope &) = delete;
        AllocatingScope &operator=(const AllocatingScope &) = delete;

    private:
        ValueArena *m_previous;
    };

private:
    struct Chunk;

    explicit ValueArena(std::size_t firstChunk) : m_nextChunkSize(firstChunk) { }
    ~ValueArena();
    void *allocateInNewChunk(std::size_t bytes, std::size_t alignment);
    static Chunk *chunkAt(void *memory, std::size_t mappedBytes, std::size_t room) noexcept;
    void use(Chunk *chunk) noexcept;

    static inline thread_local ValueArena *t_allocatingFrom = nullptr;

    std::atomic<std::size_t> m_references{1};
    bool m_sealed = false;
    Chunk *m_chunks = nullptr;
    char *m_next = nullptr;
    char *m_end = nullptr;
    std::size_t m_nextChunkSize;
};

} // namespace engine
