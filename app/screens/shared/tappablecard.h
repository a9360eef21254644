#pragma once

#include "platform/ui/card.h"

#include <functional>

// A card that runs its action when clicked or activated from the keyboard.
class TappableCard : public ui::Card
{
public:
    explicit TappableCard(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};
