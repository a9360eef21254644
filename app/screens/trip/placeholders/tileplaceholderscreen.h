#pragma once

#include "platform/ui/page.h"

// A plain page with a tile's title and (for trip screens) the "Trip home" bar, opened by tiles whose screen is not
// written yet.
class TilePlaceholderScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit TilePlaceholderScreen(const QString &title, bool tripHomeBar = true, QWidget *parent = nullptr);
};
