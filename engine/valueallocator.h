#pragma once

#include "engine/valuearena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

// The allocator of a value's lists and maps: the ordinary heap, or the arena of the message
// the container was decoded from. A copy of a container always goes to the heap, so only the
// decoded tree itself (whose containers are reached read-only) keeps its arena alive.
template<typename T>
class ValueAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    ValueAllocator() noexcept = default;
    explicit ValueAllocator(ValueArena *arena) noexcept : m_arena(arena)
    {
        if (m_arena)
            m_arena->retain();
    }
    ValueAllocator(const ValueAllocator &other) noexcept : ValueAllocator(other.m_arena) { }
    template<typename U>
    ValueAllocator(const ValueAllocator<U> &other) noexcept : ValueAllocator(other.arena())
    {
    }
    ValueAllocator &operator=(const ValueAllocator &other) noexcept
    {
        if (other.m_arena)
            other.m_arena->retain();
        if (m_arena)
            m_arena->release();
        m_arena = other.m_arena;
        return *this;
    }
    ~ValueAllocator()
    {
        if (m_arena)
            m_arena->release();
    }

    T *allocate(std::size_t n)
    {
        if (!m_arena || m_arena->sealed())
            return std::allocator<T>().allocate(n);
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(m_arena->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        // Arena memory goes back with the arena.
        if (!m_arena || !m_arena->owns(p))
            std::allocator<T>().deallocate(p, n);
    }

    // Most values of a tree (numbers, short text, text kept in the arena) have nothing to
    // release: skipping their destructors saves a dispatch per value when a large tree goes.
    template<typename U>
    void destroy(U *p) noexcept
    {
        if (!releasesNothing(*p))
            p->~U();
    }

    ValueAllocator select_on_container_copy_construction() const noexcept { return {}; }

    ValueArena *arena() const noexcept { return m_arena; }

    template<typename U>
    bool operator==(const ValueAllocator<U> &other) const noexcept
    {
        return m_arena == other.arena();
    }

private:
    ValueArena *m_arena = nullptr;
};

} // namespace engine
