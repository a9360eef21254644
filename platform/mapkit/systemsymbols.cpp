/*
 * Looks up a symbol by its exact name and builds its filled outline from fixed coordinates. The
 * table holds functions instead of finished paths, so each successful lookup makes a fresh path,
 * and an unknown name gives none.
 */
#include "platform/mapkit/systemsymbols.h"

#include <QHash>

#include <cmath>
#include <functional>
#include <numbers>

namespace mapkit {

namespace {

QPainterPath houseFill()
{
    QPainterPath roof;
    roof.moveTo(12, 2.5);
    roof.lineTo(22.5, 11.5);
    roof.lineTo(19.5, 11.5);
    roof.lineTo(19.5, 21.5);
    roof.lineTo(14.5, 21.5);
    roof.lineTo(14.5, 15);
    roof.lineTo(9.5, 15);
    roof.lineTo(9.5, 21.5);
    roof.lineTo(4.5, 21.5);
    roof.lineTo(4.5, 11.5);
    roof.lineTo(1.5, 11.5);
    roof.closeSubpath();
    return roof;
}

QPainterPath starFill()
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Even steps lie on the outer radius and odd ones on the inner, 36 degrees apart. Starting
        // at minus 90 degrees puts the first tip at the top, at (12, 2.3), as y grows downwards.
        const double radius = i % 2 == 0 ? 10.5 : 4.4;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closeSubpath();
    return star;
}

QPainterPath mappin()
{
    QPainterPath pin;
    pin.addEllipse(QPointF(12, 7.5), 5.5, 5.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 7.5), 2.2, 2.2);
    pin = pin.subtracted(hole);
    // The stem starts at 12.5 while the head ends at 13, so the two overlap; simplified() merges
    // them into one outline.
    pin.addRect(QRectF(11, 12.5, 2, 10));
    return pin.simplified();
}

} // namespace

std::optional<SymbolImage> SystemSymbols::image(const QString &name)
{
    static const QHash<QString, std::function<QPainterPath()>> makers{
        {QStringLiteral("house.fill"), houseFill},
        {QStringLiteral("star.fill"), starFill},
        {QStringLiteral("mappin"), mappin},
    };
    const auto it = makers.constFind(name);
    if (it == makers.constEnd())
        return std::nullopt;
    return SymbolImage{name, (*it)()};
}

} // namespace mapkit
