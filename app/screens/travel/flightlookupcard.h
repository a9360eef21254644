#pragma once

#include "app/core/json.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiClient;
class QLabel;
class QPushButton;

// The travel sheet's flight lookup: asks the server for the typed flight on the departure date,
// shows what it found and hands it to the sheet with "Use these details". It reads the sheet's
// number and departure through the callbacks it is given and changes none of its fields itself.
class FlightLookupCard final : public QWidget
{
    Q_OBJECT

public:
    struct Source
    {
        std::function<QString()> number;
        std::function<std::optional<QString>()> departure;
        // The trip's start date, else today.
        std::function<QDate()> fallbackDate;
    };
    using UseHandler = std::function<void(const Json &flight)>;

    FlightLookupCard(ApiClient &api, Source source, QWidget *parent = nullptr);

    void setOnUse(UseHandler handler) { m_onUse = std::move(handler); }

    // The date the lookup asks for: the departure's first ten characters, else the fallback.
    QString lookupDate() const;

    void check();
    void useDetails();

    bool isRunning() const { return m_running; }
    const std::optional<QString> &note() const { return m_note; }
    const std::optional<Json> &result() const { return m_result; }
    QStringList summaryLines() const;

private:
    QCoro::Task<> runCheck();
    void redraw();

    ApiClient *m_api;
    Source m_source;
    UseHandler m_onUse;
    bool m_running = false;
    std::optional<QString> m_note;
    std::optional<Json> m_result;

    QPushButton *m_check = nullptr;
    QLabel *m_noteLabel = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_use = nullptr;
};
