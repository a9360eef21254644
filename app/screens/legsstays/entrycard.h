#pragma once

#include "app/core/json.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

// What one leg or stay card shows.
struct EntryCardSpec
{
    QString iconName;
    QRgb iconColor = 0;
    QString title;
    // A rounded tag after the title ("Unit 220"); none when empty.
    QString tag;
    bool onlyMe = false;
    QStringList lines;
    // A bold line under the lines; none when empty.
    QString boldLine;
    // Blue notes cut after four lines; none when empty.
    QString notes;
};

// A card of the legs or stays list that runs `onTap` when clicked.
QWidget *entryCard(const EntryCardSpec &spec, std::function<void()> onTap);
// The extended floating "Add …" button of those lists.
QAbstractButton *addEntryButton(const QString &label, QWidget *parent, std::function<void()> onClick);
// The centred text of an empty list.
QLabel *emptyListText(const QString &text);

// The records ordered by the first present value of `keys` read as a date: the readable ones
// earliest first, then the others in no particular order.
std::vector<Json> sortedByMoment(std::vector<Json> records, JsonKeys keys);
