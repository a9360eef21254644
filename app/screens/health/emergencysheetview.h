#pragma once

#include "app/core/json.h"

#include <QWidget>

// The read-only body of a member's emergency sheet: allergies, medications, emergency contacts,
// doctor, insurance and health history, with "None listed" wherever a section is empty.
class EmergencySheetView final : public QWidget
{
    Q_OBJECT
public:
    explicit EmergencySheetView(const Json &sheet, QWidget *parent = nullptr);
};
