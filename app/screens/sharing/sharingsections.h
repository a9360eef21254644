#pragma once

#include "app/core/json.h"

#include <QList>
#include <QMap>
#include <QString>

// One section of a member's entries whose visibility to the rest of the trip is switched as a whole.
struct SharingSection
{
    const char *key;
    QString label;
    QString subtitle;
};

// The nine sections, in the order they are read and shown.
const QList<SharingSection> &sharingSections();

// A received on/off value as a switch state: a boolean as it is, a number on unless zero,
// anything else (missing, null, text) the section's default.
bool sharedValue(const Json *value, const QString &section);

// The switch states from a reply of the sharing settings: its "preferences" list, else its
// "my_sharing_preferences", else graphPreferences (the trip graph's copy); without any list, the
// reply's top-level section keys. Every one of the nine sections gets an entry (its default when
// nothing says otherwise); sections outside the nine that a list names are kept too.
QMap<QString, bool> readSharingSwitches(const Json &reply, const Json &graphPreferences);

// Every section at its default.
QMap<QString, bool> defaultSharingSwitches();
