/*
 * Finds a US state in free text or from a code, and builds the query and label texts that carry
 * it. Lookups go over two fixed lists: usStateCodes maps codes and names to one spelling, and
 * kSearchOrder sets which name wins in free text. normalizeState builds on stateNameForCode and
 * feeds both label functions, while qualifiedQuery relies on usStateHintIn. The functions keep no
 * state of their own, and an input they do not recognise gives an empty optional or is left out of
 * the text.
 */
#include "app/geobias.h"

#include <QStringList>

#include <algorithm>

// Codes must stay in upper case: stateNameForCode raises only its input before comparing. The
// names are the spelling that normalizeState returns, so they should match those in kSearchOrder
// letter for letter.
const std::array<UsState, 50> usStateCodes = {{
    {"Alabama", "AL"},       {"Alaska", "AK"},        {"Arizona", "AZ"},        {"Arkansas", "AR"},
    {"California", "CA"},    {"Colorado", "CO"},      {"Connecticut", "CT"},    {"Delaware", "DE"},
    {"Florida", "FL"},       {"Georgia", "GA"},       {"Hawaii", "HI"},         {"Idaho", "ID"},
    {"Illinois", "IL"},      {"Indiana", "IN"},       {"Iowa", "IA"},           {"Kansas", "KS"},
    {"Kentucky", "KY"},      {"Louisiana", "LA"},     {"Maine", "ME"},          {"Maryland", "MD"},
    {"Massachusetts", "MA"}, {"Michigan", "MI"},      {"Minnesota", "MN"},      {"Mississippi", "MS"},
    {"Missouri", "MO"},      {"Montana", "MT"},       {"Nebraska", "NE"},       {"Nevada", "NV"},
    {"New Hampshire", "NH"}, {"New Jersey", "NJ"},    {"New Mexico", "NM"},     {"New York", "NY"},
    {"North Carolina", "NC"}, {"North Dakota", "ND"}, {"Ohio", "OH"},           {"Oklahoma", "OK"},
    {"Oregon", "OR"},        {"Pennsylvania", "PA"},  {"Rhode Island", "RI"},   {"South Carolina", "SC"},
    {"South Dakota", "SD"},  {"Tennessee", "TN"},     {"Texas", "TX"},          {"Utah", "UT"},
    {"Vermont", "VT"},       {"Virginia", "VA"},      {"Washington", "WA"},     {"West Virginia", "WV"},
    {"Wisconsin", "WI"},     {"Wyoming", "WY"},
}};

namespace {

// The order in which names are looked for: longest first, and among names of one length the
// order this list has always used, which decides texts naming two states of equal length
// ("Idaho" over "Texas", "Maine" over both).
constexpr std::array<const char *, 50> kSearchOrder = {
    "North Carolina", "South Carolina",
    "West Virginia", "Massachusetts", "New Hampshire",
    "South Dakota", "Rhode Island", "Pennsylvania", "North Dakota",
    "Connecticut", "Mississippi",
    "New Jersey", "California", "Washington", "New Mexico",
    "Tennessee", "Louisiana", "Minnesota", "Wisconsin",
    "Oklahoma", "Virginia", "Maryland", "Arkansas", "Michigan", "Illinois", "Kentucky", "New York",
    "Nebraska", "Delaware", "Colorado", "Missouri",
    "Montana", "Wyoming", "Alabama", "Indiana", "Florida", "Vermont", "Georgia", "Arizona",
    "Oregon", "Kansas", "Hawaii", "Alaska", "Nevada",
    "Maine", "Idaho", "Texas",
    "Ohio", "Iowa", "Utah",
};

// Digits, punctuation and accented letters count as word boundaries here, which QChar::isLetter
// would not give for the accented ones.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Tests each occurrence in turn, since an early one may sit inside a longer word. In
// "Indianapolis, Indiana" the name is found at 0, but "p" follows at 7, so the search goes on and
// accepts the one at 14.
bool occursAsWord(const QString &text, const QString &name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        const qsizetype end = at + name.size();
        const bool startsWord = at == 0 || !isAsciiLetter(text.at(at - 1));
        // The size test comes first, so a name that ends the text is accepted without reading past
        // the end.
        const bool endsWord = end >= text.size() || !isAsciiLetter(text.at(end));
        if (startsWord && endsWord)
            return true;
        from = at + 1;
    }
}

} // namespace

// List order decides, not position in the text: "Ohio to Texas" gives "Texas", because "Texas"
// stands before "Ohio" in kSearchOrder.
std::optional<QString> usStateHintIn(const QString &text)
{
    for (const char *name : kSearchOrder) {
        const QString candidate = QString::fromLatin1(name);
        if (occursAsWord(text, candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> stateNameForCode(const QString &code)
{
    const QString wanted = code.trimmed().toUpper();
    const auto it = std::find_if(usStateCodes.begin(), usStateCodes.end(),
                                 [&wanted](const UsState &state) { return wanted == QLatin1String(state.code); });
    if (it == usStateCodes.end())
        return std::nullopt;
    return QString::fromLatin1(it->name);
}

std::optional<QString> normalizeState(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    // Trying the code first cannot hide a name, as codes have two letters and the shortest names
    // have four.
    if (auto byCode = stateNameForCode(*value))
        return byCode;
    const QString wanted = value->trimmed().toLower();
    for (const UsState &state : usStateCodes) {
        const QString name = QString::fromLatin1(state.name);
        if (name.toLower() == wanted)
            return name;
    }
    return std::nullopt;
}

// The hint is compared with the state exactly, so the state is expected as a full name in the
// table's spelling.
QString qualifiedQuery(const QString &query, const std::optional<QString> &state)
{
    const QString trimmed = query.trimmed();
    // An empty hint differs from a set state, so "Vail" with Colorado becomes "Vail, Colorado". A
    // different state in the text does not stop the addition either: "Portland, Maine" with Oregon
    // becomes "Portland, Maine, Oregon". A blank query stays empty.
    if (state && !trimmed.isEmpty() && usStateHintIn(trimmed) != state)
        return trimmed + QStringLiteral(", ") + *state;
    return trimmed;
}

QString resolvedLabel(const QString &name, const std::optional<QString> &locality, const std::optional<QString> &state)
{
    // A recognised state wins and the locality is then ignored. A region outside the table, such
    // as "Ontario", falls through to the locality.
    if (const auto stateName = normalizeState(state))
        return name + QStringLiteral(", ") + *stateName;
    if (locality && !locality->isEmpty() && *locality != name)
        return name + QStringLiteral(", ") + *locality;
    return name;
}

std::optional<QString> areaLabel(const std::optional<QString> &locality, const std::optional<QString> &state)
{
    QStringList parts;
    if (locality && !locality->isEmpty())
        parts.append(*locality);
    // An unrecognised state is dropped, not shown raw: "Toronto" with "Ontario" gives "Toronto".
    if (const auto stateName = normalizeState(state))
        parts.append(*stateName);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}
