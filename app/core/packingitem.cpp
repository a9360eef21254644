/*
 * Gives typed read access to a packing record held as JSON. Getters look the value up in m_raw on
 * each call and fall back to a default or an empty list when nothing usable is there. Several
 * fields are looked up under both a snake-case and a camel-case key.
 */
#include "app/core/packingitem.h"

#include <cmath>

namespace {

// The entry under snake, or under camel when snake is missing or null.
const Json &listEntry(const Json &raw, const char *snake, const char *camel)
{
    // Static, because the function returns a reference and needs a null value that outlives the
    // call.
    static const Json none;
    if (!raw.is_object())
        return none;
    auto it = raw.find(snake);
    if (it == raw.end() || it->is_null())
        it = raw.find(camel);
    return it == raw.end() ? none : *it;
}

} // namespace

qint64 PackingItem::id() const
{
    return pickInt(m_raw, {"id"}).value_or(0);
}

QString PackingItem::name() const
{
    return pickStr(m_raw, {"name"}).value_or(QStringLiteral("Item"));
}

qint64 PackingItem::quantity() const
{
    return pickInt(m_raw, {"quantity"}).value_or(1);
}

bool PackingItem::isPrivate() const
{
    return pickBool(m_raw, {"is_private", "isPrivate"});
}

bool PackingItem::hasPhoto() const
{
    // A photo name alone counts as a photo, even when the flag is absent or false.
    return pickBool(m_raw, {"has_photo", "hasPhoto"}) || pickStr(m_raw, {"photo_name", "photoName"}).has_value();
}

QList<qint64> PackingItem::viewerUserIds() const
{
    QList<qint64> ids;
    const Json &list = listEntry(m_raw, "viewer_user_ids", "viewerUserIds");
    if (!list.is_array())
        return ids;
    for (const auto &element : list) {
        // Each number element cut to an integer; a number that does not fit is dropped.
        const Json wrapped = {{"v", element}};
        // The one-field wrapper lets pickInt() do the conversion; the type check keeps texts from
        // reaching it.
        if (element.is_number())
            if (const auto v = pickInt(wrapped, {"v"}))
                ids.append(*v);
    }
    return ids;
}

QStringList PackingItem::viewerNames() const
{
    QStringList names;
    const Json &list = listEntry(m_raw, "viewer_names", "viewerNames");
    if (!list.is_array())
        return names;
    for (const auto &element : list) {
        // Skipped entries leave no gap, so positions here need not match those in viewerUserIds().
        if (element.is_string())
            names.append(jsonString(element));
    }
    return names;
}
