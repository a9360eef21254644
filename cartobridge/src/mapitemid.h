#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>

namespace cartobridge {

// The kind of map object an id names.
enum class MapItemKind { pointAnnotation, polyline, polygon, circle };

// The id of one map object, typed by the kind of object it names: ids of different kinds never
// compare equal, even with the same text.
class MapItemId
{
public:
    MapItemId(MapItemKind kind, QString value) : m_kind(kind), m_value(std::move(value)) { }

    MapItemKind kind() const { return m_kind; }
    const QString &value() const { return m_value; }

    // The hash of the text alone.
    std::size_t hash() const { return qHash(m_value); }
    QString toString() const;

    friend bool operator==(const MapItemId &a, const MapItemId &b)
    {
        return a.m_kind == b.m_kind && a.m_value == b.m_value;
    }

private:
    MapItemKind m_kind;
    QString m_value;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MapItemId> {
    std::size_t operator()(const cartobridge::MapItemId &v) const { return v.hash(); }
};
