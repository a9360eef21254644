#pragma once

#include "app/core/json.h"
#include "app/screens/shared/tappablecard.h"

#include <functional>

class QLabel;

// A timeline of the list: its icon (with the unread dot), its title, what it holds and a chevron;
// a press opens it. The list hands a card it made before the timeline scrolling into view, so all
// the card shows comes from setTimeline.
class TimelineCard final : public TappableCard
{
public:
    using Open = std::function<void(const Json &timeline)>;

    TimelineCard(Open open, QWidget *parent);

    void setTimeline(const Json &timeline);
    const Json &timeline() const { return m_timeline; }

private:
    Open m_open;
    Json m_timeline;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};
