#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;
class ShareOverridePicker;
class ThingsToDoFinder;
class MapPlace;

namespace ui {
class TextField;
}

// The one activity editor, opened by the itinerary and by the calendar's day sheet. It edits
// `existing` (a new activity when none); `presetDate` and `presetLocationId` replace the record's
// own date and stop as starting values. It completes once the sheet has closed and any save,
// delete and reload have finished. Failures are shown on `context` while it is still shown.
QCoro::Task<> showActivitySheet(QWidget *context, TripContext ctx, std::optional<Json> existing = std::nullopt,
                                std::optional<QDate> presetDate = std::nullopt,
                                std::optional<qint64> presetLocationId = std::nullopt);

// The body of the activity editor and the values it holds while the sheet is open.
class ActivitySheet final : public QWidget
{
    Q_OBJECT
public:
    ActivitySheet(TripContext ctx, std::optional<Json> existing, std::optional<QDate> presetDate,
                  std::optional<qint64> presetLocationId, QWidget *parent = nullptr);

    QString name() const;
    QString place() const;
    QString notes() const;
    std::optional<QDate> date() const { return m_date; }
    std::optional<qint64> locationId() const { return m_locationId; }
    std::optional<double> lat() const { return m_lat; }
    std::optional<double> lng() const { return m_lng; }
    std::optional<QString> shareOverride() const { return m_shareOverride; }

    // The record to send for the values held now, keys in the server's expected order.
    Json body() const;

    void pickDate();

private:
    void applyPlace(const MapPlace &place);
    void updateDateRow();
    QCoro::Task<> deleteActivity();

    TripContext m_ctx;
    std::optional<Json> m_existing;
    std::optional<QDate> m_date;
    std::optional<qint64> m_locationId;
    std::optional<double> m_lat;
    std::optional<double> m_lng;
    std::optional<QString> m_shareOverride;

    ui::TextField *m_name = nullptr;
    ui::TextField *m_place = nullptr;
    QComboBox *m_location = nullptr;
    ThingsToDoFinder *m_finder = nullptr;
    QPushButton *m_dateRow = nullptr;
    ui::TextField *m_notes = nullptr;
    ShareOverridePicker *m_share = nullptr;
};
