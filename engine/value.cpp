/*
 * Implements typed access, map lookup, equality and diagnostic text for the dynamic value by
 * asking which variant alternative it holds. Accessors answer a mismatch with nullopt or a null
 * pointer instead of throwing. Equality and the text form recurse through lists and maps, and hand
 * custom values to their own virtual methods. Lookup rests on equality, so its rules also decide
 * which keys match.
 */
#include "engine/value.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace engine {

// A decoded tree is mostly values: every word more is a fifth more memory written per message.
static_assert(sizeof(Value) == 32);

CustomValue::~CustomValue() = default;

std::string CustomValue::debugString() const
{
    return "custom<" + std::to_string(typeTag()) + ">";
}

// Equality and debugString() dereference the custom pointer without a check and depend on null
// being turned away here.
Value::Value(std::shared_ptr<const CustomValue> custom)
{
    // A null pointer carries nothing, so it is the null value.
    if (custom)
        m_data = std::move(custom);
}

std::optional<bool> Value::asBool() const
{
    if (const auto *b = getIf<bool>())
        return *b;
    return std::nullopt;
}

std::optional<int64_t> Value::asInteger() const
{
    if (const auto *i = getIf<int32_t>())
        return *i;
    if (const auto *i = getIf<int64_t>())
        return *i;
    return std::nullopt;
}

std::optional<double> Value::asDouble() const
{
    if (const auto *d = getIf<double>())
        return *d;
    return std::nullopt;
}

const CustomValue *Value::asCustom() const
{
    const auto *p = getIf<std::shared_ptr<const CustomValue>>();
    return p ? p->get() : nullptr;
}

// The result is a reference, so a shared empty pointer stands in when the value is not custom.
const std::shared_ptr<const CustomValue> &Value::customPointer() const
{
    static const std::shared_ptr<const CustomValue> none;
    const auto *p = getIf<std::shared_ptr<const CustomValue>>();
    return p ? *p : none;
}

// Scans in insertion order, so the first of several equal keys wins. An Int32 key 5 also finds an
// entry stored under Int64 5. The returned pointer refers into this value's own map.
const Value *Value::find(const Value &key) const
{
    const auto *entries = asMap();
    if (!entries)
        return nullptr;
    for (const auto &[k, v] : *entries) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

bool operator==(const Value &a, const Value &b)
{
    // Must precede the kind test, which would call Int32 5 and Int64 5 different.
    if (a.isInteger() && b.isInteger())
        return *a.asInteger() == *b.asInteger();
    if (a.kind() != b.kind())
        return false;
    if (a.isCustom()) {
        // Both sides are custom here because their kinds match. Comparing tags first means
        // equals() only meets its own concrete kind.
        const CustomValue *x = a.asCustom();
        const CustomValue *y = b.asCustom();
        return x->typeTag() == y->typeTag() && x->equals(*y);
    }
    // Every other alternative has a deep operator== of its own (vectors and pairs recurse).
    return a.m_data == b.m_data;
}

namespace {

// Escapes quotes and backslashes only; line breaks and other control characters pass through
// unchanged.
std::string quoted(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

template<typename T>
std::string arrayText(const char *name, const std::vector<T> &items)
{
    std::ostringstream out;
    out << name << '[';
    // The unary plus promotes bytes to int, so 65 prints as 65 and not as the letter A.
    for (size_t i = 0; i < items.size(); ++i)
        out << (i ? ", " : "") << +items[i];
    out << ']';
    return out.str();
}

} // namespace

std::string Value::debugString() const
{
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        // The suffix shows the width: 5 is an Int32, 5L an Int64.
        std::string operator()(int64_t i) const { return std::to_string(i) + "L"; }
        std::string operator()(double d) const
        {
            char buf[40];
            // Seventeen significant digits are enough to tell any two different doubles apart.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            std::string s = buf;
            // Keeps whole doubles distinct from integers: 3.0 formats as "3" and becomes "3.0".
            // Text with an exponent, such as "1e+20", stays as it is, and the letter n does the
            // same for "inf" and "nan".
            if (s.find_first_of(".eEn") == std::string::npos)
                s += ".0";
            return s;
        }
        std::string operator()(const ValueString &s) const { return quoted(s.view()); }
        std::string operator()(const ByteArray &a) const { return arrayText("u8", a); }
        std::string operator()(const Int32Array &a) const { return arrayText("i32", a); }
        std::string operator()(const Int64Array &a) const { return arrayText("i64", a); }
        std::string operator()(const Float32Array &a) const { return arrayText("f32", a); }
        std::string operator()(const Float64Array &a) const { return arrayText("f64", a); }
        std::string operator()(const ValueList &l) const
        {
            std::string out = "[";
            for (size_t i = 0; i < l.size(); ++i)
                out += (i ? ", " : "") + l[i].debugString();
            return out + ']';
        }
        std::string operator()(const ValueMap &m) const
        {
            std::string out = "{";
            // Entries appear in insertion order, as key: value pairs.
            for (size_t i = 0; i < m.size(); ++i)
                out += (i ? ", " : "") + m[i].first.debugString() + ": " + m[i].second.debugString();
            return out + '}';
        }
        std::string operator()(const std::shared_ptr<const CustomValue> &c) const
        {
            return c->debugString();
        }
    };
    return std::visit(Visitor{}, m_data);
}

} // namespace engine
