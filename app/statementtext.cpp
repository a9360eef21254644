/*
 * Prints a statement as text from top to bottom: heading, expenses, total, payers, even share and
 * settlements. Small readers fetch each field and supply a fallback when it is missing, so
 * composeStatementText() needs few checks of its own. Amounts are the exception: a present value
 * that is not a number stops the whole text with StatementFormatError.
 */
#include "app/statementtext.h"

#include <QStringList>

#include <cmath>
#include <string>

namespace {

// The value's text, or the fallback when it is missing.
QString text(const Json &record, const char *key, const QString &fallback = QString())
{
    const Json *value = presentValue(record, key);
    if (!value)
        return fallback;
    // The fallback also covers a value that is present but has no text form.
    return jsonText(*value).value_or(fallback);
}

// A missing or non-object value gives an empty object, so lookups in it end in their fallbacks
// instead of failing.
Json mapUnder(const Json &record, const char *key)
{
    const Json *value = presentValue(record, key);
    return value && value->is_object() ? *value : Json::object();
}

QString dollars(qint64 cents)
{
    // Negating as unsigned keeps the lowest qint64 value from overflowing. For -1205 the magnitude
    // is 1205, giving 12 and 05, printed as "$-12.05"; 5 cents give "$0.05".
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    return (cents < 0 ? QStringLiteral("$-") : QStringLiteral("$")) + QString::number(magnitude / 100)
        + u'.' + QString::number(magnitude % 100).rightJustified(2, u'0');
}

// "$1234.56": the integer part of the cents, in dollars with two decimals, the sign after "$".
QString money(const Json &record, const char *key)
{
    const Json *value = presentValue(record, key);
    if (!value)
        return dollars(0);
    if (!value->is_number())
        throw StatementFormatError(std::string("The statement's ") + key + " is not a number.");
    // Signed integers are printed exactly. Unsigned ones take the path through double below, since
    // their range exceeds that of qint64.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return dollars(value->get<qint64>());
    // Fractions of a cent are cut toward zero: 1234.9 prints as "$12.34" and -0.5 as "$0.00".
    const double whole = std::trunc(value->get<double>());
    // Integers beyond 2^53 lose their last digits as doubles anyway; print them as they come.
    if (std::fabs(whole) < 9.0e15)
        return dollars(qint64(whole));
    return u'$' + QString::number(whole / 100.0, 'f', 2);
}

std::vector<Json> mapItems(const Json &record, const char *key)
{
    const Json *value = presentValue(record, key);
    return value ? asMapList(*value) : std::vector<Json>();
}

} // namespace

QString composeStatementText(const Json &statement)
{
    const Json trip = mapUnder(statement, "trip");
    const Json stats = mapUnder(statement, "stats");

    QStringList lines;
    lines << u"EXPENSE STATEMENT — " + text(trip, "name", QStringLiteral("Trip"));
    lines << text(trip, "start_date") + u" → " + text(trip, "end_date") + u"  •  Exported for "
            + text(statement, "exported_for");
    lines << QString();
    lines << QStringLiteral("EXPENSES");
    for (const Json &expense : mapItems(statement, "expenses")) {
        // An expense without its own date shows the day it was created. Ten characters are the
        // length of YYYY-MM-DD, so YYYY-MM-DDThh:mm loses its time part, while shorter text stays
        // whole.
        QString date = presentValue(expense, "expense_date") ? text(expense, "expense_date")
                                                        : text(expense, "created_at");
        if (date.size() >= 10)
            date.truncate(10);
        // Missing texts leave their column empty and a missing amount prints "$0.00"; the line is
        // kept either way.
        QString line = date + u"  " + text(expense, "payer_name") + u"  " + text(expense, "category")
            + u"  " + text(expense, "name") + u"  " + money(expense, "amount_cents");
        if (presentValue(expense, "timeline_title"))
            line += u"  [" + text(expense, "timeline_title") + u']';
        lines << line;
    }
    lines << QString();
    lines << u"TOTAL: " + money(stats, "total_cents");
    lines << QString();
    lines << QStringLiteral("WHO PAID WHAT");
    for (const Json &payer : mapItems(stats, "by_payer"))
        lines << text(payer, "name") + u": " + money(payer, "paid_cents");
    lines << QString();
    lines << u"Even share of split expenses: " + money(stats, "per_person_share_cents") + u" each";
    lines << QString();
    lines << QStringLiteral("SETTLE UP");
    // Kept in a variable because it is both tested and looped over. A missing list counts as empty
    // and prints the settled line.
    const std::vector<Json> settle = mapItems(stats, "settle_up");
    if (settle.empty())
        lines << QStringLiteral("Everyone is settled.");
    for (const Json &transfer : settle) {
        lines << text(transfer, "from") + u" pays " + text(transfer, "to") + u' '
                + money(transfer, "amount_cents");
    }
    return lines.join(u'\n') + u'\n';
}
