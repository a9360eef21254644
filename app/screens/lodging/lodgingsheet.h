#pragma once

#include "app/core/json.h"
#include "app/screens/lodging/staydates.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class DateTimeBoxes;
class EntryAttachments;
class QComboBox;
class QPlainTextEdit;
namespace ui {
class TextField;
}

// Opens the stay editor for a new stay (no `existing`) or for the given one, and completes when
// its sheet has closed and the save or delete that closed it has finished.
QCoro::Task<> showLodgingSheet(QWidget *context, TripContext trip, std::optional<Json> existing = std::nullopt);

// The stay editor's content: name, unit, Wi-Fi, type, address, stop, check-in and check-out,
// booking details, sharing, links and files. It lives as long as its sheet.
class LodgingSheet final : public QWidget
{
    Q_OBJECT

public:
    LodgingSheet(const TripContext &trip, const std::optional<Json> &existing, QWidget *parent = nullptr);

    // "rental", "hotel", "family", "friends" or "other".
    const QString &lodgingType() const { return m_type; }
    void setLodgingType(const QString &type);
    const std::optional<qint64> &stop() const { return m_stop; }
    void setStop(std::optional<qint64> stop);
    const StayDates &dates() const { return m_dates; }
    void setCheckIn(std::optional<QString> value);
    void setCheckOut(std::optional<QString> value);

    bool canSave() const;
    Json body() const;
    EntryAttachments *attachments() const { return m_attachments; }
    ui::TextField *field(const QString &key) const { return m_fields.value(key); }
    // The boxes of more than one line: "checkout_instructions" and "comment".
    QPlainTextEdit *area(const QString &key) const { return m_areas.value(key); }
    QComboBox *typeBox() const { return m_typeBox; }
    QComboBox *stopBox() const { return m_stopBox; }

    // Fills the blank fields an import applied.
    void applyImport(const Json &item, const QSet<QString> &applied);

private:
    QPlainTextEdit *addArea(const QString &key, const QString &label, const QString &text, int lines);
    QString trimmed(const QString &key) const;
    void redraw();

    TripContext m_trip;
    bool m_existing = false;
    QString m_type;
    std::optional<qint64> m_stop;
    StayDates m_dates;
    std::optional<QString> m_shareOverride;

    QHash<QString, ui::TextField *> m_fields;
    QComboBox *m_typeBox = nullptr;
    QComboBox *m_stopBox = nullptr;
    ui::TextField *m_customType = nullptr;
    DateTimeBoxes *m_checkInBoxes = nullptr;
    DateTimeBoxes *m_checkOutBoxes = nullptr;
    QHash<QString, QPlainTextEdit *> m_areas;
    EntryAttachments *m_attachments = nullptr;
};
