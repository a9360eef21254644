#pragma once

#include "app/core/packingitem.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;
class Session;

// Adds an item to the signed-in user's master inventory or edits one; reloads only after a save.
QCoro::Task<> showMasterItemSheet(QWidget *context, Session &session, std::function<QCoro::Task<>()> reload,
                                  std::optional<PackingItem> existing = std::nullopt);

// Lets the user tick master items and copies them, in master order, into one packing list.
QCoro::Task<> showMasterImportSheet(QWidget *context, qint64 listId, std::function<QCoro::Task<>()> reload,
                                    Session &session);

// The title of a master row: the name, with " ×" and the quantity from two up.
QString masterTitleOf(const PackingItem &item);
