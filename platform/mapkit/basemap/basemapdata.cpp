/*
 * Decodes the packed base-map format into vectors of polygons, lines and labels. One
 * bounds-checked cursor walks the header and the layers, and each layer's body gets a cursor of
 * its own, so a wrong item count cannot run into the next layer. The read functions may return
 * partial lists when a read fails, so their caller must ask the cursor before using the result. A
 * failure in a layer of a known kind refuses the whole input.
 */
#include "platform/mapkit/basemap/basemapdata.h"

#include <limits>

namespace mapkit {

namespace {

// These values are matched against the kind byte in the data, so renumbering one changes which
// list a layer lands in.
enum LayerKind : std::uint8_t {
    Land = 1,
    Water = 2,
    CountryBorders = 3,
    StateBorders = 4,
    CountryLabels = 5,
    StateLabels = 6,
};

// A cursor that fails closed: after the first out-of-bounds or malformed read every later read
// fails too, so the decoder can check once per item.
class Reader
{
public:
    explicit Reader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    // An empty reason stands for no failure, so fail() must be given a non-empty text.
    bool ok() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }
    std::size_t remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

    void fail(std::string reason)
    {
        // The first reason is kept, since the reads that fail after it only report "truncated".
        if (m_error.empty())
            m_error = std::move(reason);
        // Leaves nothing to read. It also makes atEnd() true, so ask ok() before relying on
        // atEnd().
        m_pos = m_bytes.size();
    }

    std::uint8_t u8()
    {
        if (!ok() || remaining() < 1) {
            fail("truncated");
            return 0;
        }
        return std::to_integer<std::uint8_t>(m_bytes[m_pos++]);
    }
    std::uint16_t u16()
    {
        // Low byte first. It is read in its own statement because C++ does not fix which side of |
        // is evaluated first.
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
    // Seven bits per byte, lowest group first, with the high bit set on all but the last byte:
    // 0xAC 0x02 gives 0x2C + (2 << 7) = 300. Five bytes can carry 35 bits, so the value is built
    // in 64 bits and then checked against 32.
    std::uint32_t varint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const std::uint8_t byte = u8();
            if (!ok())
                return 0;
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                if (value > std::numeric_limits<std::uint32_t>::max()) {
                    fail("number too large");
                    return 0;
                }
                return static_cast<std::uint32_t>(value);
            }
        }
        fail("number too long");
        return 0;
    }
    std::int64_t zigzag()
    {
        // The lowest bit holds the sign, so small steps either way stay short: 0, 1, 2, 3 decode
        // to 0, -1, 1, -2.
        const std::uint32_t v = varint();
        return (v & 1) ? -static_cast<std::int64_t>(v >> 1) - 1 : static_cast<std::int64_t>(v >> 1);
    }
    // A count of items that each take at least `minimumBytes`: a count the rest of the input
    // cannot hold is refused before anything is allocated for it.
    std::uint32_t count(std::size_t minimumBytes, const char *what)
    {
        // Dividing avoids the overflow a multiplication could have. With 20 bytes left and 7 per
        // item, 20 / 7 = 2, so a count of 3 is refused.
        const std::uint32_t n = varint();
        if (ok() && n > remaining() / minimumBytes)
            fail(std::string("too many ") + what);
        return ok() ? n : 0;
    }
    std::span<const std::byte> take(std::size_t n)
    {
        if (!ok() || remaining() < n) {
            fail("truncated");
            return {};
        }
        const auto out = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_pos = 0;
    std::string m_error;
};

bool inWorld(std::int64_t v)
{
    return v >= 0 && v <= basemapGridSize;
}

// A shape crossing the antimeridian runs on east of it rather than jumping back.
bool inWorldX(std::int64_t x)
{
    return x >= -std::int64_t(basemapGridSize) && x <= 2 * std::int64_t(basemapGridSize);
}

BaseMapData::Ring readPoints(Reader &in, std::uint32_t minimumPoints)
{
    const std::uint32_t n = in.count(2, "points");
    if (!in.ok())
        return {};
    if (n < minimumPoints) {
        in.fail("too few points");
        return {};
    }
    BaseMapData::Ring ring;
    ring.reserve(n);
    // Each point is stored as a step from the one before, the first as a step from 0: x steps of
    // 100, 5, -3 give 100, 105, 102. The sums are 64-bit and checked at each point, so they cannot
    // overflow or lose bits in the cast.
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        x += in.zigzag();
        y += in.zigzag();
        if (!in.ok())
            return {};
        if (!inWorldX(x) || !inWorld(y)) {
            in.fail("point outside the world");
            return {};
        }
        ring.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return ring;
}

std::vector<BaseMapData::Polygon> readPolygons(Reader &in, std::uint32_t items)
{
    // Nothing is reserved for `items`, which comes straight from the layer header. Too large a
    // value ends the loop with an error once the bytes run out.
    std::vector<BaseMapData::Polygon> out;
    for (std::uint32_t i = 0; i < items && in.ok(); ++i) {
        // The smallest ring takes seven bytes: one for its point count and two for each of three
        // points.
        const std::uint32_t rings = in.count(7, "rings");
        if (in.ok() && rings == 0)
            in.fail("polygon without rings");
        BaseMapData::Polygon polygon;
        polygon.reserve(rings);
        for (std::uint32_t r = 0; r < rings && in.ok(); ++r)
            polygon.push_back(readPoints(in, 3));
        if (in.ok())
            out.push_back(std::move(polygon));
    }
    return out;
}

std::vector<BaseMapData::Ring> readLines(Reader &in, std::uint32_t items)
{
    std::vector<BaseMapData::Ring> out;
    for (std::uint32_t i = 0; i < items && in.ok(); ++i) {
        auto line = readPoints(in, 2);
        if (in.ok())
            out.push_back(std::move(line));
    }
    return out;
}

std::vector<BaseMapData::Label> readLabels(Reader &in, std::uint32_t items)
{
    std::vector<BaseMapData::Label> out;
    for (std::uint32_t i = 0; i < items && in.ok(); ++i) {
        BaseMapData::Label label;
        // Label positions are absolute, not steps, and x must lie within the world itself, without
        // the extra room that shapes get.
        const std::int64_t x = in.varint();
        const std::int64_t y = in.varint();
        label.size = in.varint();
        const std::uint32_t length = in.count(1, "name bytes");
        const auto name = in.take(length);
        if (!in.ok())
            break;
        if (!inWorld(x) || !inWorld(y)) {
            in.fail("label outside the world");
            break;
        }
        label.point = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        label.name.assign(reinterpret_cast<const char *>(name.data()), name.size());
        out.push_back(std::move(label));
    }
    return out;
}

} // namespace

std::optional<BaseMapData> parseBaseMapData(std::span<const std::byte> bytes, std::string *error)
{
    Reader in(bytes);
    const auto refuse = [&](const std::string &reason) -> std::optional<BaseMapData> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    const auto magic = in.take(4);
    // A failed take() returns an empty span, so ok() has to be tested before the bytes are
    // indexed.
    if (!in.ok() || std::to_integer<char>(magic[0]) != 'R' || std::to_integer<char>(magic[1]) != 'W'
        || std::to_integer<char>(magic[2]) != 'B' || std::to_integer<char>(magic[3]) != 'M')
        return refuse("not base-map data");
    const std::uint16_t version = in.u16();
    const std::uint16_t layers = in.u16();
    if (!in.ok())
        return refuse(in.error());
    if (version != basemapFormatVersion)
        return refuse("unsupported version " + std::to_string(version));

    BaseMapData data;
    for (std::uint16_t l = 0; l < layers; ++l) {
        const std::uint8_t kind = in.u8();
        in.u8();
        in.u16();
        const std::uint32_t items = in.u32();
        const std::uint32_t length = in.u32();
        // This moves `in` past the whole body, so the next layer header is found however much of
        // the body gets decoded.
        Reader layer(in.take(length));
        if (!in.ok())
            return refuse("layer " + std::to_string(l) + ": " + in.error());
        switch (kind) {
        case Land:
            // Assignment, not appending: a later layer of the same kind replaces an earlier one.
            data.land = readPolygons(layer, items);
            break;
        case Water:
            data.water = readPolygons(layer, items);
            break;
        case CountryBorders:
            data.countryBorders = readLines(layer, items);
            break;
        case StateBorders:
            data.stateBorders = readLines(layer, items);
            break;
        case CountryLabels:
            data.countryLabels = readLabels(layer, items);
            break;
        case StateLabels:
            data.stateLabels = readLabels(layer, items);
            break;
        default:
            // A layer of a kind this reader does not know is skipped whole.
            continue;
        }
        // All items were read, so bytes left over mean that the item count and the length
        // disagree.
        if (layer.ok() && !layer.atEnd())
            layer.fail("trailing bytes");
        if (!layer.ok())
            return refuse("layer " + std::to_string(l) + ": " + layer.error());
    }
    if (!in.atEnd())
        return refuse("trailing bytes after the last layer");
    return data;
}

} // namespace mapkit
