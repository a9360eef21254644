/*
 * Reads items out of packing reply entries and works out what the cards show from them: groups,
 * order, packed counts and a text to compare two loads by. The functions share no state; they take
 * records or item lists and return new values, except setPackedMark, which changes a widget.
 */
#include "app/screens/packing/packinglists.h"

#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace packing {

Json listRecordOf(const Json &entry)
{
    if (entry.is_object()) {
        const auto it = entry.find("list");
        if (it != entry.end() && it->is_object())
            return *it;
    }
    return entry;
}

std::vector<PackingItem> itemsOf(const Json &entry)
{
    std::vector<PackingItem> out;
    if (!entry.is_object())
        return out;
    const auto it = entry.find("items");
    if (it == entry.end())
        return out;
    for (Json &item : asMapList(*it))
        out.emplace_back(std::move(item));
    return out;
}

QString groupOf(const PackingItem &item)
{
    // An item with no group name under either spelling falls under "General".
    return pickStr(item.raw(), {"group_name", "groupName"}).value_or(QStringLiteral("General"));
}

std::optional<qint64> sortOrderOf(const PackingItem &item)
{
    return pickInt(item.raw(), {"sort_order", "sortOrder"});
}

QString signatureOf(const std::vector<PackingItem> &items)
{
    QStringList parts;
    parts.reserve(qsizetype(items.size()));
    for (const PackingItem &item : items) {
        const auto order = sortOrderOf(item);
        // Item 7 without a sort order, unpacked, one piece, named Socks and not private gives
        // "7:null:false:1:Socks:false".
        const QString fields[] = {
            QString::number(item.id()),
            order ? QString::number(*order) : QStringLiteral("null"),
            pickBool(item.raw(), {"packed"}) ? QStringLiteral("true") : QStringLiteral("false"),
            QString::number(item.quantity()),
            item.name(),
            item.isPrivate() ? QStringLiteral("true") : QStringLiteral("false"),
        };
        parts.append(QStringList(std::begin(fields), std::end(fields)).join(u':'));
    }
    return parts.join(u'|');
}

std::vector<PackingItem> reorderedInGroup(const std::vector<PackingItem> &all, std::vector<PackingItem> group, int from,
                                          int to)
{
    const int count = int(group.size());
    // A position outside the group gives the whole list back unchanged.
    if (from < 0 || from >= count || to < 0 || to >= count)
        return all;
    PackingItem moved = group[size_t(from)];
    // `to` counts places after the removal: moving A from 0 to 2 in A B C leaves B C, then gives B
    // C A.
    group.erase(group.begin() + from);
    group.insert(group.begin() + to, std::move(moved));

    QSet<qint64> ids;
    for (const PackingItem &item : group)
        ids.insert(item.id());
    std::vector<PackingItem> out;
    out.reserve(all.size());
    size_t next = 0;
    // Slots of the group's items take the new order in turn, and other items stay put: A x B C
    // with the group order B C A becomes B x C A.
    for (const PackingItem &item : all) {
        if (ids.contains(item.id()) && next < group.size())
            out.push_back(group[next++]);
        else
            out.push_back(item);
    }
    return out;
}

QString ownListName(const Json &list)
{
    return pickStr(list, {"name"}).value_or(QStringLiteral("My list"));
}

int packedCount(const std::vector<PackingItem> &items)
{
    int packed = 0;
    for (const PackingItem &item : items) {
        if (pickBool(item.raw(), {"packed"}))
            ++packed;
    }
    return packed;
}

void setPackedMark(QWidget *name, bool packed)
{
    const QVariant old = name->property("packed");
    if (old == QVariant(packed))
        return;
    name->setProperty("packed", packed);
    // Qt does not match property selectors again by itself, so a changed mark needs the unpolish
    // and polish.
    if (old.isValid()) {
        name->style()->unpolish(name);
        name->style()->polish(name);
    }
}

} // namespace packing
