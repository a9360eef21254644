#pragma once

#include "cartobridge/src/internal/orderedset.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace cartobridge {

// What changed between two collections of map objects of one kind, so that only the
// difference is sent.
template<class T>
struct MapObjectUpdates {
    OrderedSet<T> objectsToAdd;
    OrderedSet<T> objectsToChange;
    OrderedSet<QString> idsToRemove;

    bool isEmpty() const
    {
        return objectsToAdd.isEmpty() && objectsToChange.isEmpty() && idsToRemove.isEmpty();
    }

    // idOf gives an object's id text. Within each collection a later object with an id already
    // seen replaces the earlier one in its place. An object whose id changed counts as one
    // removal and one addition.
    template<class Previous, class Current, class IdOf>
    static MapObjectUpdates between(const Previous &previous, const Current &current, IdOf idOf)
    {
        const ById before = index(previous, idOf);
        const ById after = index(current, idOf);

        MapObjectUpdates updates;
        for (const auto &[id, object] : after.entries) {
            const auto found = before.positions.constFind(id);
            if (found == before.positions.cend())
                updates.objectsToAdd.insert(object);
            else if (!(before.entries[*found].second == object))
                updates.objectsToChange.insert(object);
        }
        for (const auto &entry : before.entries) {
            if (!after.positions.contains(entry.first))
                updates.idsToRemove.insert(entry.first);
        }
        return updates;
    }

private:
    struct ById {
        std::vector<std::pair<QString, T>> entries;
        QHash<QString, std::size_t> positions;
    };

    template<class Objects, class IdOf>
    static ById index(const Objects &objects, IdOf &idOf)
    {
        ById byId;
        for (const T &object : objects) {
            QString id = idOf(object);
            const auto found = byId.positions.constFind(id);
            if (found != byId.positions.cend()) {
                byId.entries[*found].second = object;
            } else {
                byId.positions.insert(id, byId.entries.size());
                byId.entries.emplace_back(std::move(id), object);
            }
        }
        return byId;
    }
};

} // namespace cartobridge
