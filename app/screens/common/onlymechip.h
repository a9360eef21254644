#pragma once

#include "platform/ui/chip.h"

// The "Only me" mark on entries that only their author can see.
class OnlyMeChip final : public ui::Chip
{
    Q_OBJECT
public:
    explicit OnlyMeChip(QWidget *parent = nullptr);
};
