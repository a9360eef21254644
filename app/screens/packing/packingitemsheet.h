#pragma once

#include "app/core/packingitem.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class QWidget;
class TripContext;

using ReloadCallback = std::function<QCoro::Task<>()>;

// Adds an item to an own packing list (listId set, no existing item) or edits an existing item,
// then always awaits the reload.
QCoro::Task<> showPackingItemSheet(QWidget *context, const TripContext &ctx, std::optional<qint64> listId,
                                   ReloadCallback reload, std::optional<PackingItem> existing = std::nullopt);

// Asks which other members may still see an item made private: the ticked user ids, or nothing
// when the member cancels. Sends nothing itself.
QCoro::Task<std::optional<QList<qint64>>> showPackingPrivateShareSheet(QWidget *context, const TripContext &ctx,
                                                                        const PackingItem &item);
