#pragma once

#include "app/core/json.h"

#include <QString>

#include <optional>

class QLabel;
class QWidget;

// Reading the shopping items the shopping screen and its cards show.
namespace shopping {

bool isPickedUp(const Json &item);
// The item is kept to its adder ("Only me").
bool isPrivate(const Json &item);
qint64 idOf(const Json &item);
// The entry's text, nothing when missing or empty.
std::optional<QString> presentText(const Json &item, const char *key);
// Cents as dollars with exactly two decimals, the sign in front ("-5.00").
QString centsText(qint64 cents);
// Money on this screen always shows a dollar sign, whatever the trip's currency.
QString money(qint64 cents);
// A grey plain-text line of the screen, made inside `parent` when one is given.
QLabel *mutedLabel(const QString &text, const QString &objectName, QWidget *parent = nullptr);

} // namespace shopping
