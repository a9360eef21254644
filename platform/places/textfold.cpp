/*
 * Builds search keys in one pass over the decomposed text, where an accent is a code point of its
 * own and can be skipped. Separators are only remembered and written before the next letter or
 * digit, so "St. John's " becomes "st johns".
 */
#include "platform/places/textfold.h"

#include <QList>
#include <QString>

namespace places {

namespace {

// Letters that carry no combining mark to drop but have a plain spelling.
void appendPlain(QString &out, char32_t c)
{
    switch (c) {
    case U'ß': out += QStringLiteral("ss"); return;
    case U'æ': out += QStringLiteral("ae"); return;
    case U'œ': out += QStringLiteral("oe"); return;
    case U'ø': out += QLatin1Char('o'); return;
    case U'ł': out += QLatin1Char('l'); return;
    case U'đ':
    case U'ð': out += QLatin1Char('d'); return;
    case U'þ': out += QStringLiteral("th"); return;
    case U'ı': out += QLatin1Char('i'); return;
    default: break;
    }
    out += QString::fromUcs4(&c, 1);
}

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019' || c == U'\u02BB' || c == U'`';
}

} // namespace

QByteArray foldForSearch(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    bool pendingSpace = false;
    const QList<uint> codePoints = decomposed.toUcs4();
    for (const uint point : codePoints) {
        const char32_t c = point;
        // Skipped without touching pendingSpace, so neither an accent nor an apostrophe splits a
        // word.
        if (QChar::category(c) == QChar::Mark_NonSpacing || isApostrophe(c))
            continue;
        if (!QChar::isLetterOrNumber(c)) {
            // Stays false until something is written, which keeps leading separators out; a
            // trailing one is never written.
            pendingSpace = !folded.isEmpty();
            continue;
        }
        if (pendingSpace) {
            folded += QLatin1Char(' ');
            pendingSpace = false;
        }
        // Must precede appendPlain(), whose cases list lower-case letters only: "Ø" becomes "ø",
        // then "o".
        const char32_t lower = QChar::toLower(c);
        appendPlain(folded, lower);
    }
    return folded.toUtf8();
}

} // namespace places
