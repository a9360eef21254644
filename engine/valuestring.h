#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine {

class StandardMessageCodec;

// The text of a string value, UTF-8 as it travels. Text of up to 16 bytes is kept inline;
// longer text is on the heap, or, for a string read straight into a list or map of a decoded
// message, in that message's arena next to the container (no allocation per string). Such
// a string is reached only through its container, which keeps the arena alive; a copy always
// owns its text, so nothing copied out of a decoded tree refers to the arena.
class ValueString
{
public:
    ValueString() noexcept : m_u{Far{nullptr, 0}}, m_tag(0) { }
    explicit ValueString(std::string_view text)
    {
        if (text.size() <= kInline) {
            if (!text.empty())
                std::memcpy(m_u.inlined, text.data(), text.size());
            m_tag = static_cast<std::uint8_t>(text.size());
        } else {
            assignLong(text);
        }
    }
    ValueString(const ValueString &other) : ValueString(other.view()) { }
    // A moved arena string stays in the arena: only the decoder moves one, into its container.
    ValueString(ValueString &&other) noexcept
    {
        m_u = other.m_u;
        m_tag = other.m_tag;
        other.m_tag = 0;
    }
    ValueString &operator=(const ValueString &other)
    {
        if (this != &other) {
            ValueString copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ValueString &operator=(ValueString &&other) noexcept
    {
        if (this != &other) {
            release();
            m_u = other.m_u;
            m_tag = other.m_tag;
            other.m_tag = 0;
        }
        return *this;
    }
    ~ValueString() { release(); }

    std::string_view view() const noexcept
    {
        if (m_tag <= kInline)
            return {m_u.inlined, m_tag};
        return {m_u.far.data, m_u.far.size};
    }
    const char *data() const noexcept { return m_tag <= kInline ? m_u.inlined : m_u.far.data; }
    std::size_t size() const noexcept { return m_tag <= kInline ? m_tag : m_u.far.size; }
    std::string str() const { return std::string(view()); }
    // Whether destroying this string frees memory of its own.
    bool ownsMemory() const noexcept { return m_tag == kHeap; }

    friend bool operator==(const ValueString &a, const ValueString &b) noexcept
    {
        return a.view() == b.view();
    }

private:
    friend class StandardMessageCodec;

    static constexpr std::uint8_t kInline = 16;
    static constexpr std::uint8_t kHeap = 0x80;
    static constexpr std::uint8_t kArena = 0x81;

    // Long text kept by someone else (the arena of a decoded message) for as long as this
    // string lives.
    static ValueString borrowing(const char *data, std::size_t size) noexcept
    {
        ValueString s;
        s.m_u.far = {data, size};
        s.m_tag = kArena;
        return s;
    }

    // Text of up to kInline bytes at data, where kInline bytes can be read: the whole buffer is
    // copied at once, and the bytes past size are never looked at.
    static ValueString inlineFrom(const char *data, std::size_t size) noexcept
    {
        ValueString s;
        std::memcpy(s.m_u.inlined, data, kInline);
        s.m_tag = static_cast<std::uint8_t>(size);
        return s;
    }

    void assignLong(std::string_view text);
    void release() noexcept
    {
        if (m_tag == kHeap)
            freeHeap();
    }
    void freeHeap() noexcept;

    struct Far
    {
        const char *data;
        std::size_t size;
    };
    union Text {
        Far far;
        char inlined[kInline];
    };
    Text m_u;
    // Up to kInline: the length of inline text; otherwise kHeap or kArena.
    std::uint8_t m_tag;
};

} // namespace engine
