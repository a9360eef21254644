/*
 * Reads ISO 8601 text into QDateTime and writes dates back as display or wire text. parseDate
 * takes the text form of a JSON value and hands it to parseDateText, which matches one pattern,
 * checks each field range and then settles the zone. The formatters print the fields the value
 * already holds and convert no zone, so a value parsed with an offset shows its UTC day and hour.
 */
#include "app/core/dates.h"

#include <QRegularExpression>

namespace {

const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QDateTime> parseDateText(const QString &input)
{
    // Groups 1 to 3 are the date, 4 to 7 the optional time, 8 the optional zone. Seconds and
    // fraction are optional within the time, and a zone may follow a bare date.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(input.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        // Milliseconds come from the first three fraction digits, padded on the right: ".5" gives
        // 500, and ".123456" is cut to 123.
        if (m.hasCaptured(7))
            ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return std::nullopt;
    }
    if (!m.hasCaptured(8))
        return QDateTime(date, time, Qt::LocalTime);

    const QString zone = m.captured(8);
    int offsetSeconds = 0;
    if (zone.compare(u"Z", Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        // Without the colon, "+0530" and "+05:30" read alike; a two-digit zone such as "+05" has
        // zero minutes.
        const QString digits = zone.mid(1).remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    // The fields are first taken as UTC, then the offset is subtracted. 2025-06-05T01:30+02:00 has
    // an offset of 7200 seconds and becomes 2025-06-04 23:30 UTC, a day earlier.
    QDateTime utc(date, time, Qt::UTC);
    return utc.addSecs(-offsetSeconds);
}

std::optional<QDateTime> parseDate(const Json &value)
{
    const auto text = jsonText(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return parseDateText(*text);
}

QString fmtDate(const QDate &date)
{
    // Must come before the table lookup: an invalid date has month 0, which would index Months at
    // -1.
    if (!date.isValid())
        return QStringLiteral("—");
    return QLatin1StringView(Months[date.month() - 1]) + u' ' + QString::number(date.day()) + u", "
        + QString::number(date.year());
}

QString fmtDate(const std::optional<QDateTime> &value)
{
    if (!value)
        return QStringLiteral("—");
    return fmtDate(value->date());
}

QString fmtDateTime(const std::optional<QDateTime> &value)
{
    if (!value)
        return QStringLiteral("—");
    const QTime t = value->time();
    // Seconds are not looked at, so 00:00:30 also shows the date alone.
    if (t.hour() == 0 && t.minute() == 0)
        return fmtDate(value);
    // Hours 0 and 12 both show as 12; 21 shows as 9.
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return fmtDate(value) + u" · " + QString::number(h12) + u':' + pad(t.minute(), 2) + u' '
        + (t.hour() < 12 ? u"AM" : u"PM");
}

QString ymd(const QDate &date)
{
    return pad(date.year(), 4) + u'-' + pad(date.month(), 2) + u'-' + pad(date.day(), 2);
}

QString ymd(const QDateTime &value)
{
    return ymd(value.date());
}

QString isoLocal(const QDateTime &value)
{
    const QTime t = value.time();
    return ymd(value) + u'T' + pad(t.hour(), 2) + u':' + pad(t.minute(), 2);
}
