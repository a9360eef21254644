#pragma once

class QLayout;

// Takes every item out of the layout; its widgets are hidden at once and deleted later, so a
// widget whose own event led here is not deleted under it.
void removeLayoutItems(QLayout *layout);
