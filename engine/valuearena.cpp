#include "engine/valuearena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ROAMWELL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROAMWELL_ASAN 1
#endif
#endif
#ifdef ROAMWELL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace engine {

struct ValueArena::Chunk
{
    Chunk *previous;
    char *begin;
    char *end;
    // The whole mapping, when the chunk was mapped rather than taken from the heap.
    std::size_t mappedBytes;
};

namespace {

#ifdef __linux__
// A large tree is written once from end to end: in 2 MiB pages it costs a few hundred page
// faults instead of tens of thousands, which on some machines is most of the decoding time.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Memory of a kept chunk left ready for use, as much as the heap keeps at most of its own free
// memory (twice its largest mapping threshold).
constexpr std::size_t kKeptInUse = std::size_t(64) << 20;

// The one mapped chunk kept between large messages. Its pages may be taken back by the system
// meanwhile, so what it needs is kept here, not in the chunk.
class KeptChunk
{
public:
    struct Mapping
    {
        void *memory = nullptr;
        std::size_t bytes = 0;
    };

    static KeptChunk &instance()
    {
        // Never destroyed: arenas may be given back while the process exits.
        static auto *kept = new KeptChunk;
        return *kept;
    }

    // The kept mapping if it has at least this many bytes.
    Mapping take(std::size_t bytes)
    {
        Mapping taken;
        {
            std::lock_guard lock(m_mutex);
            if (m_kept.bytes < bytes)
                return {};
            taken = std::exchange(m_kept, Mapping());
        }
#ifdef ROAMWELL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(taken.memory, taken.bytes);
#endif
        return taken;
    }

    // Keeps the larger of mapping and the one kept before; the other one is unmapped.
    void giveBack(Mapping mapping)
    {
        // Up to kKeptInUse bytes stay as they are, like the free memory the heap keeps; the
        // pages past them the system may take back while nobody uses them (until it does they
        // are reused as they are, with no fault and no clearing).
        const auto begin = reinterpret_cast<std::uintptr_t>(mapping.memory);
        const std::uintptr_t from = (begin + kKeptInUse + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = begin + mapping.bytes;
        if (from < end)
            madvise(reinterpret_cast<void *>(from), end - from, MADV_FREE);
#ifdef ROAMWELL_ASAN
        // A tree still pointing into a kept chunk is a fault the sanitizer must see.
        ASAN_POISON_MEMORY_REGION(mapping.memory, mapping.bytes);
#endif
        {
            std::lock_guard lock(m_mutex);
            if (m_kept.bytes < mapping.bytes)
                std::swap(m_kept, mapping);
        }
        if (mapping.memory) {
#ifdef ROAMWELL_ASAN
            ASAN_UNPOISON_MEMORY_REGION(mapping.memory, mapping.bytes);
#endif
            munmap(mapping.memory, mapping.bytes);
        }
    }

private:
    std::mutex m_mutex;
    Mapping m_kept;
};
#endif

} // namespace

ValueArena *ValueArena::create(std::size_t firstChunk)
{
    auto *arena = new ValueArena(std::max<std::size_t>(firstChunk, 256));
#ifdef __linux__
    if (firstChunk >= kHugePage) {
        const auto kept = KeptChunk::instance().take(sizeof(Chunk) + firstChunk);
        if (kept.memory)
            arena->use(arena->m_lane, arena->chunkAt(kept.memory, kept.bytes, kept.bytes - sizeof(Chunk)));
    }
#endif
    return arena;
}

ValueArena::~ValueArena()
{
    while (m_chunks) {
        Chunk *previous = m_chunks->previous;
#ifdef __linux__
        if (m_chunks->mappedBytes != 0) {
            KeptChunk::instance().giveBack({m_chunks, m_chunks->mappedBytes});
            m_chunks = previous;
            continue;
        }
#endif
        std::free(m_chunks);
        m_chunks = previous;
    }
}

void ValueArena::use(Lane &lane, Chunk *chunk) noexcept
{
    chunk->previous = m_chunks;
    m_chunks = chunk;
    lane.m_next = chunk->begin;
    lane.m_end = chunk->end;
    lane.m_nextChunkSize = std::size_t(chunk->end - chunk->begin) * 2;
}

void ValueArena::share(std::span<Lane *const> lanes) noexcept
{
    m_counted = true;
    // Runs small enough that those left part used at the end cost little (a few for each lane
    // in the room), large enough that lanes seldom come back for more.
    constexpr std::size_t kLeastRun = std::size_t(4) << 10;
    constexpr std::size_t kMostRun = std::size_t(256) << 10;
    std::size_t room = 0;
    if (m_lane.m_next) {
        room = std::size_t(m_lane.m_end - m_lane.m_next);
        m_sharedNext.store(reinterpret_cast<std::uintptr_t>(m_lane.m_next), std::memory_order_relaxed);
        m_sharedEnd = reinterpret_cast<std::uintptr_t>(m_lane.m_end);
        m_lane.m_next = m_lane.m_end;
    }
    m_sharedRun = std::clamp(room / (8 * std::max<std::size_t>(lanes.size(), 1)), kLeastRun, kMostRun);
    for (Lane *lane : lanes) {
        lane->m_arena = this;
        // A lane that finds the shared room gone goes on with chunks of its own.
        lane->m_nextChunkSize = 4 * m_sharedRun;
    }
}

void *ValueArena::allocateInNewChunk(Lane &lane, std::size_t bytes, std::size_t alignment)
{
    if (m_sharedEnd != 0) {
        const std::size_t run = std::max(m_sharedRun, bytes + alignment);
        const std::uintptr_t at = m_sharedNext.fetch_add(run, std::memory_order_relaxed);
        if (at < m_sharedEnd && run <= m_sharedEnd - at) {
            lane.m_next = reinterpret_cast<char *>(at);
            lane.m_end = lane.m_next + run;
            return lane.allocate(bytes, alignment);
        }
    }
    const std::size_t room = std::max(lane.m_nextChunkSize, bytes + alignment);
    if (room > (std::size_t(-1) - sizeof(Chunk)) / 2)
        throw std::bad_alloc();
    void *memory = nullptr;
    std::size_t mappedBytes = 0;
#ifdef __linux__
    if (room >= kHugePage) {
        mappedBytes = (sizeof(Chunk) + room + kHugePage - 1) / kHugePage * kHugePage;
        memory = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        // Only advice: where huge pages are off, the chunk is made of ordinary pages.
        madvise(memory, mappedBytes, MADV_HUGEPAGE);
    }
#endif
    if (!memory) {
        memory = std::malloc(sizeof(Chunk) + room);
        if (!memory)
            throw std::bad_alloc();
    }
    // Until lanes are shared only the reading thread knows the arena.
    std::unique_lock lock(m_chunksMutex, std::defer_lock);
    if (m_sharedRun != 0)
        lock.lock();
    use(lane, chunkAt(memory, mappedBytes, room));
    if (lock.owns_lock())
        lock.unlock();
    return lane.allocate(bytes, alignment);
}

ValueArena::Chunk *ValueArena::chunkAt(void *memory, std::size_t mappedBytes, std::size_t room) noexcept
{
    auto *chunk = static_cast<Chunk *>(memory);
    chunk->mappedBytes = mappedBytes;
    chunk->begin = static_cast<char *>(memory) + sizeof(Chunk);
    chunk->end = chunk->begin + room;
    return chunk;
}

} // namespace engine
