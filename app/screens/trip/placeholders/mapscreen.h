#pragma once

#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

// The trip's map screen, made with the open trip's context. For now a plain page with the
// "Trip home" bar; the map work replaces this file pair.
class MapScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit MapScreen(const TripContext &context, QWidget *parent = nullptr);

    const TripContext &context() const { return m_context; }

private:
    TripContext m_context;
};
