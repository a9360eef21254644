#pragma once

#include "engine/valuearena.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

// Put in front of every block of a list or map: where the block lives and what it owes.
struct ValueBlock
{
    // Blocks of a decoded message live in its arena; the others (null here) on the heap.
    ValueArena *arena;
    std::uint32_t flags;

    enum : std::uint32_t {
        // The block keeps its arena alive (one reference, given back with the block).
        HoldsArena = 1,
        // A container of a decoded tree whose whole content releases nothing: it is never
        // destroyed on its own but goes with the arena, which the container holding it keeps
        // alive. Only the decoder sets it, on containers inside containers.
        GoesWithArena = 2,
    };

    // Sized and aligned so the elements after it keep their alignment.
    static constexpr std::size_t kSize = 16;

    static ValueBlock *of(const void *elements) noexcept
    {
        return reinterpret_cast<ValueBlock *>(
            static_cast<char *>(const_cast<void *>(elements)) - kSize);
    }
};
static_assert(sizeof(ValueBlock) <= ValueBlock::kSize);

// The allocator of a value's lists and maps. It keeps no state, so a container is no larger
// than a plain vector: each block says where it lives (ValueBlock). A block goes to the arena
// of the message being decoded only while the decoder sizes a container
// (ValueArena::AllocatingScope); every other allocation, copies of decoded containers
// included, goes to the heap, so nothing copied out of a decoded tree keeps its arena alive.
template<typename T>
class ValueAllocator
{
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    ValueAllocator() noexcept = default;
    template<typename U>
    ValueAllocator(const ValueAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        static_assert(alignof(T) <= ValueBlock::kSize);
        if (n > (SIZE_MAX - ValueBlock::kSize) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = ValueBlock::kSize + n * sizeof(T);
        ValueArena::Lane *lane = ValueArena::allocatingFrom();
        void *memory = lane ? lane->allocate(bytes, ValueBlock::kSize) : std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        auto *block = static_cast<ValueBlock *>(memory);
        block->arena = lane ? lane->arena() : nullptr;
        block->flags = 0;
        return reinterpret_cast<T *>(static_cast<char *>(memory) + ValueBlock::kSize);
    }
    void deallocate(T *p, std::size_t) noexcept
    {
        ValueBlock *block = ValueBlock::of(p);
        // Arena memory goes back with the arena.
        if (!block->arena)
            std::free(block);
        else if (block->flags & ValueBlock::HoldsArena)
            block->arena->release();
    }

    // Most values of a tree (numbers, short text, text and whole containers that go with the
    // arena) have nothing to release: skipping their destructors saves a visit per value when
    // a large tree goes.
    template<typename U>
    void destroy(U *p) noexcept
    {
        if (!releasesNothing(*p))
            p->~U();
    }

    template<typename U>
    bool operator==(const ValueAllocator<U> &) const noexcept
    {
        return true;
    }
};

// The arena a container's elements live in; null for the heap and for an empty container.
template<typename Container>
ValueArena *arenaOf(const Container &container) noexcept
{
    return container.data() ? ValueBlock::of(container.data())->arena : nullptr;
}

} // namespace engine
