#pragma once

#include "app/core/json.h"
#include "app/core/packingitem.h"

#include <QString>

class QWidget;
#include <vector>

// Reading the packing reply and the order rules of the own-list cards.
namespace packing {

// The list record of a reply entry: its `list` map when it has one, else the entry itself.
Json listRecordOf(const Json &entry);
// The entry's items (read from the entry, never from its list record), in reply order.
std::vector<PackingItem> itemsOf(const Json &entry);
// The group an item is shown under.
QString groupOf(const PackingItem &item);
std::optional<qint64> sortOrderOf(const PackingItem &item);
// The comparison text of an item list: a reload whose items give the same text leaves the shown
// list as it is.
QString signatureOf(const std::vector<PackingItem> &items);
// The whole list after moving one item of a group from `from` to `to` (positions inside the
// group); the group keeps its slots in the whole list.
std::vector<PackingItem> reorderedInGroup(const std::vector<PackingItem> &all, std::vector<PackingItem> group, int from,
                                          int to);
// The title of an own list.
QString ownListName(const Json &list);
int packedCount(const std::vector<PackingItem> &items);
// Marks an item's name as packed or not; the list's style sheet crosses a packed name out. A
// name already shown with the other mark has its style rules worked out again.
void setPackedMark(QWidget *name, bool packed);

} // namespace packing
