#include "app/core/money.h"

#include "app/core/numbertext.h"

#include <QRegularExpression>

#include <cmath>

std::optional<qint64> dollarsToCents(const QString &text)
{
    const auto dollars = parseDecimal(text);
    if (!dollars)
        return std::nullopt;
    const double cents = std::round(*dollars * 100.0);
    // NOTE: casting a double outside [-2^63, 2^63) to an integer is undefined; refuse it first.
    if (!std::isfinite(cents) || cents < -9223372036854775808.0 || cents >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(cents);
}

TypedAmount readAmount(const QString &typed)
{
    const QString text = typed.trimmed();
    if (const auto cents = dollarsToCents(text))
        return TypedAmount{cents, false};
    if (parseDecimal(text))
        return TypedAmount{std::nullopt, true};
    // Spellings of a number that name no finite amount.
    static const QRegularExpression notFinite(
        QStringLiteral(R"(^[+-]?(NaN|Infinity|(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)$)"));
    if (notFinite.match(text).hasMatch())
        return TypedAmount{std::nullopt, true};
    return TypedAmount{};
}

QString amountOutOfRangeText()
{
    return QStringLiteral("That amount is too large to save.");
}
