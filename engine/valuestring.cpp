/*
 * Holds the long-text half of the string: text past the inline limit gets its own malloc copy,
 * without a terminating zero.
 */
#include "engine/valuestring.h"

#include <cstdlib>
#include <new>

namespace engine {

void ValueString::assignLong(std::string_view text)
{
    auto *copy = static_cast<char *>(std::malloc(text.size()));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    m_u.far = {copy, text.size()};
    m_tag = kHeap;
}

void ValueString::freeHeap() noexcept
{
    std::free(const_cast<char *>(m_u.far.data));
}

} // namespace engine
