#pragma once

#include "app/core/json.h"
#include "platform/ui/recordlistmodel.h"

#include <vector>

// The rows of a long list shown from records in the order received: each row is keyed by its
// position and made again whenever its record changes in any field.
QList<ui::RecordListModel::Row> recordRows(const std::vector<Json> &records);
