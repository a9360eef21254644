#pragma once

#include <QPainterPath>
#include <QString>

#include <optional>

namespace mapkit {

// A named symbol drawn as a path in a 24 by 24 point box.
struct SymbolImage
{
    QString name;
    QPainterPath path;
    friend bool operator==(const SymbolImage &a, const SymbolImage &b) { return a.name == b.name; }
};

// The symbols the map can show in marker balloons.
class SystemSymbols
{
public:
    SystemSymbols() = delete;
    // None when there is no symbol of that name.
    static std::optional<SymbolImage> image(const QString &name);
};

} // namespace mapkit
