#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class DateTimeBoxes;
class EntryAttachments;
class FlightLookupCard;
class QPlainTextEdit;
class QPushButton;
class ShareOverridePicker;
namespace ui {
class TextField;
}

// Opens the travel editor for a new leg (no `existing`) or for the given one, and completes
// when its sheet has closed and the save or delete that closed it has finished.
QCoro::Task<> showTravelSheet(QWidget *context, TripContext trip, std::optional<Json> existing = std::nullopt);

// The travel editor's content: the leg's kind, places, times, booking details, sharing, links
// and files, and the flight lookup while the kind is flight. It lives as long as its sheet.
class TravelSheet final : public QWidget
{
    Q_OBJECT

public:
    TravelSheet(const TripContext &trip, const std::optional<Json> &existing, QWidget *parent = nullptr);

    // "flight", "train", "bus" or "custom".
    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);
    void setDeparture(std::optional<QString> value);
    void setArrival(std::optional<QString> value);
    const std::optional<QString> &departure() const { return m_departure; }
    const std::optional<QString> &arrival() const { return m_arrival; }
    const std::optional<Json> &flightSnapshot() const { return m_snapshot; }

    // Whether a save would send anything: carrier, number or a place typed.
    bool canSave() const;
    Json body() const;
    EntryAttachments *attachments() const { return m_attachments; }
    FlightLookupCard *lookupCard() const { return m_lookup; }
    ui::TextField *field(const QString &key) const { return m_fields.value(key); }

    // Fills the confirmation from an imported record when the import applied it.
    void applyImport(const Json &item, const QSet<QString> &applied);
    // Copies a looked-up flight into the leg.
    void useFlight(const Json &flight);
    // Today's date for a lookup on a trip without a start date; the system clock by default.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

private:
    void redraw();
    QString trimmed(const QString &key) const;

    TripContext m_trip;
    bool m_existing = false;
    QString m_kind;
    std::optional<QString> m_departure;
    std::optional<QString> m_arrival;
    std::optional<QString> m_shareOverride;
    std::optional<Json> m_snapshot;
    std::function<QDate()> m_today;

    QHash<QString, ui::TextField *> m_fields;
    QHash<QString, QPushButton *> m_kindChips;
    QWidget *m_customRow = nullptr;
    FlightLookupCard *m_lookup = nullptr;
    DateTimeBoxes *m_departBoxes = nullptr;
    DateTimeBoxes *m_arriveBoxes = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    EntryAttachments *m_attachments = nullptr;
};
