#pragma once

#include <QString>

#include <array>
#include <optional>

// US-state hints for geocoding trip stops: finding a state named in free text, reading state
// names and USPS codes, and the short "place, state" labels the map shows.

struct UsState
{
    const char *name;
    const char *code;
};

// The 50 states (no District of Columbia, no territories), in alphabetical order of their names.
extern const std::array<UsState, 50> usStateCodes;

// The state whose full name occurs in the text as a whole word (case ignored; only ASCII letters
// next to it break the match), longer names tried first so "West Virginia" wins over "Virginia".
// Two-letter codes are not looked for.
std::optional<QString> usStateHintIn(const QString &text);

// The state of a USPS code ("co", " CO "); nothing for any other text.
std::optional<QString> stateNameForCode(const QString &code);

// The state named by a code or a full name in any case; nothing for anything else.
std::optional<QString> normalizeState(const std::optional<QString> &value);

// The trimmed query with ", <state>" added, unless the query itself already names that state.
QString qualifiedQuery(const QString &query, const std::optional<QString> &state);

// "Vail, Colorado" when the state is a US state, else "Vail, Avon" when the locality differs
// from the name, else the name.
QString resolvedLabel(const QString &name, const std::optional<QString> &locality,
                      const std::optional<QString> &state);

// "Denver, Colorado", "Colorado" or "Denver"; nothing when neither part is known.
std::optional<QString> areaLabel(const std::optional<QString> &locality, const std::optional<QString> &state);
