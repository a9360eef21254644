#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

namespace cartobridge {

// A set that keeps insertion order; members compare with their own operator== and std::hash.
template<class T>
class OrderedSet
{
public:
    // Adds value unless an equal one is there already; true when it was added.
    bool insert(const T &value)
    {
        const std::size_t hash = std::hash<T>{}(value);
        if (find(value, hash))
            return false;
        m_byHash.emplace(hash, m_items.size());
        m_items.push_back(value);
        return true;
    }

    bool contains(const T &value) const { return find(value, std::hash<T>{}(value)); }

    const std::vector<T> &values() const { return m_items; }
    std::size_t size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    friend bool operator==(const OrderedSet &a, const OrderedSet &b)
    {
        return a.m_items == b.m_items;
    }

private:
    bool find(const T &value, std::size_t hash) const
    {
        const auto [first, last] = m_byHash.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (m_items[it->second] == value)
                return true;
        }
        return false;
    }

    std::vector<T> m_items;
    std::unordered_multimap<std::size_t, std::size_t> m_byHash;
};

} // namespace cartobridge
