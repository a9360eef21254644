#include "app/screens/shared/itemrevisions.h"

#include <cmath>

namespace {

// Whether two records are written the same: the same kinds of values, keys in the same order and
// the same values (1 and 1.0, or 0.0 and -0.0, are not).
bool sameRecord(const Json &a, const Json &b)
{
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    if (a.is_object()) {
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if (x.key() != y.key() || !sameRecord(x.value(), y.value()))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        for (size_t k = 0; k < a.size(); ++k) {
            if (!sameRecord(a[k], b[k]))
                return false;
        }
        return true;
    }
    if (a.is_number_float())
        return a.get<double>() == b.get<double>() && std::signbit(a.get<double>()) == std::signbit(b.get<double>());
    return a == b;
}

} // namespace

void ItemRevisions::update(const std::vector<PackingItem> &before, const std::vector<PackingItem> &items)
{
    // Each item's record before is found in its place while the order holds, by id once it does not.
    QHash<qint64, size_t> placeBefore;
    QHash<qint64, quint64> revisions;
    revisions.reserve(qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const qint64 id = items[i].id();
        if (revisions.contains(id))
            continue;
        const PackingItem *old = nullptr;
        if (i < before.size() && before[i].id() == id) {
            old = &before[i];
        } else if (!before.empty()) {
            if (placeBefore.isEmpty()) {
                placeBefore.reserve(qsizetype(before.size()));
                for (size_t j = 0; j < before.size(); ++j) {
                    if (!placeBefore.contains(before[j].id()))
                        placeBefore.insert(before[j].id(), j);
                }
            }
            if (const auto found = placeBefore.constFind(id); found != placeBefore.cend())
                old = &before[*found];
        }
        const auto known = m_revisions.constFind(id);
        const bool same = old && known != m_revisions.cend() && sameRecord(old->raw(), items[i].raw());
        revisions.insert(id, same ? *known : ++m_last);
    }
    m_revisions = std::move(revisions);
}
