#include "engine/valuearena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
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
#endif

} // namespace

ValueArena *ValueArena::create(std::size_t firstChunk)
{
    return new ValueArena(std::max<std::size_t>(firstChunk, 256));
}

ValueArena::~ValueArena()
{
    while (m_chunks) {
        Chunk *previous = m_chunks->previous;
#ifdef __linux__
        if (m_chunks->mappedBytes != 0) {
            munmap(m_chunks, m_chunks->mappedBytes);
            m_chunks = previous;
            continue;
        }
#endif
        std::free(m_chunks);
        m_chunks = previous;
    }
}

bool ValueArena::owns(const void *p) const noexcept
{
    const auto *byte = static_cast<const char *>(p);
    for (const Chunk *chunk = m_chunks; chunk; chunk = chunk->previous) {
        if (byte >= chunk->begin && byte < chunk->end)
            return true;
    }
    return false;
}

void *ValueArena::allocateInNewChunk(std::size_t bytes, std::size_t alignment)
{
    const std::size_t room = std::max(m_nextChunkSize, bytes + alignment);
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
    auto *chunk = static_cast<Chunk *>(memory);
    chunk->mappedBytes = mappedBytes;
    chunk->previous = m_chunks;
    chunk->begin = static_cast<char *>(memory) + sizeof(Chunk);
    chunk->end = chunk->begin + room;
    m_chunks = chunk;
    m_next = chunk->begin;
    m_end = chunk->end;
    m_nextChunkSize = room * 2;
    return allocate(bytes, alignment);
}

} // namespace engine
