/*
 * Shows a card that looks up a flight by number and date and offers the answer to its owner. The
 * owner supplies the inputs through a set of callbacks, read afresh at each press, and receives
 * the accepted flight record through another callback. A press starts a coroutine that awaits the
 * API and stores either a result or a note. The widgets are then repainted from that stored state
 * in one place, so code that changes the state must repaint afterwards.
 */
#include "app/screens/travel/flightlookupcard.h"

#include "app/core/apiclient.h"
#include "app/core/dates.h"
#include "app/screens/common/messages.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Only a JSON boolean true counts: a missing key, null, the string "true" or the number 1 all give
// false, so an odd reply reads as a no instead of throwing.
bool isTrue(const Json &reply, const char *key)
{
    if (!reply.is_object())
        return false;
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

QString textOr(const Json &record, const char *key, const QString &fallback)
{
    return pickStr(record, {key}).value_or(fallback);
}

} // namespace

FlightLookupCard::FlightLookupCard(ApiClient &api, Source source, QWidget *parent)
    : QWidget(parent)
    , m_api(&api)
    , m_source(std::move(source))
{
    setObjectName(QStringLiteral("flightLookupCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new ui::Card(this);
    QColor background = QColor::fromRgba(theme::border);
    background.setAlphaF(0.5);
    card->setColor(background);
    outer->addWidget(card);

    m_check = ui::outlinedButton(QStringLiteral("Check flight details"), QStringLiteral("flight_takeoff"), card);
    m_check->setObjectName(QStringLiteral("checkFlightButton"));
    connect(m_check, &QPushButton::clicked, this, &FlightLookupCard::check);
    card->addWidget(m_check);

    m_noteLabel = new QLabel(card);
    m_noteLabel->setObjectName(QStringLiteral("lookupNote"));
    // Notes can carry text from the server or an exception, so markup in them must be shown
    // literally; the summary label does the same for flight fields.
    m_noteLabel->setTextFormat(Qt::PlainText);
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::muted).name()));
    card->addWidget(m_noteLabel);

    m_summary = new QLabel(card);
    m_summary->setObjectName(QStringLiteral("lookupSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setStyleSheet(QStringLiteral("font-weight: 600;"));
    card->addWidget(m_summary);

    m_use = ui::filledButton(QStringLiteral("Use these details"), card);
    m_use->setObjectName(QStringLiteral("useFlightButton"));
    connect(m_use, &QPushButton::clicked, this, &FlightLookupCard::useDetails);
    card->addWidget(m_use);

    // Needs every widget above to exist; with no note and no result yet, it leaves just the check
    // button visible.
    redraw();
}

QString FlightLookupCard::lookupDate() const
{
    // A departure such as "2025-03-14T09:30" yields "2025-03-14"; an absent one, or one shorter
    // than ten characters, gives way to the fallback date.
    const std::optional<QString> departure = m_source.departure();
    if (departure && departure->size() >= 10)
        return departure->left(10);
    return ymd(m_source.fallbackDate());
}

void FlightLookupCard::check()
{
    if (m_running)
        return;
    // The task is not kept: a QCoro task starts at once and runs on without its handle. The
    // running flag is therefore set before control returns here, and a second press meets the
    // guard above.
    runCheck();
}

QCoro::Task<> FlightLookupCard::runCheck()
{
    const QString number = m_source.number().trimmed();
    if (number.isEmpty()) {
        m_note = QStringLiteral("Enter a flight number first, then check.");
        redraw();
        co_return;
    }
    // The old note and result go before the request, so a stale flight can't be accepted while a
    // new one is being looked up.
    m_running = true;
    m_note.reset();
    m_result.reset();
    redraw();

    const QString date = lookupDate();
    // The card may be destroyed while the request is pending. The guarded pointer lives in the
    // coroutine frame, so it can be tested after the await without touching members.
    QPointer<FlightLookupCard> self(this);
    std::optional<Json> reply;
    QString failure;
    try {
        reply = co_await m_api->lookupFlight(number, date);
    } catch (const std::exception &error) {
        failure = failureMessage(error);
    }
    if (!self)
        co_return;
    if (reply) {
        if (isTrue(*reply, "available")) {
            if (isTrue(*reply, "found")) {
                const auto flight = reply->find("flight");
                // Storing nothing but objects lets the summary read fields by key without checking
                // the type again.
                if (flight != reply->end() && flight->is_object())
                    m_result = Json(*flight);
            } else {
                // Uses the number and date that were sent, even if the form has been edited during
                // the wait.
                m_note = u"We couldn't find flight " + number + u" on " + date
                         + u". Check the number and departure date, or enter the details by hand.";
            }
        } else {
            m_note = pickStr(*reply, {"message"})
                         .value_or(QStringLiteral("Flight lookup isn't available right now — enter the details by hand."));
        }
    } else {
        m_note = u"Flight lookup failed — enter the details by hand. (" + failure + u')';
    }
    m_running = false;
    redraw();
}

void FlightLookupCard::useDetails()
{
    if (!m_result)
        return;
    // Copied first, because the reset below destroys the stored record that the callback still
    // needs.
    const Json flight = *m_result;
    m_note = QStringLiteral("Details filled in from the flight lookup. This flight will be tracked for changes.");
    m_result.reset();
    if (m_onUse)
        m_onUse(flight);
    redraw();
}

QStringList FlightLookupCard::summaryLines() const
{
    if (!m_result)
        return {};
    const Json &flight = *m_result;
    const QString dash = QStringLiteral("—");
    QStringList lines;
    lines << textOr(flight, "carrier", QString()) + u' ' + textOr(flight, "flight_number", QString());
    // A missing place becomes a dash, so a flight with only a destination of "Oslo" reads "— →
    // Oslo".
    lines << textOr(flight, "from_place", dash) + u" → " + textOr(flight, "to_place", dash);
    lines << fmtDateTime(parseDate(flight.value("depart_at", Json()))) + u" → "
                 + fmtDateTime(parseDate(flight.value("arrive_at", Json())));
    if (const auto gate = pickStr(flight, {"gate_origin"}))
        lines << u"Departs gate " + *gate;
    if (const auto status = pickStr(flight, {"status"}))
        lines << u"Status: " + *status;
    return lines;
}

void FlightLookupCard::redraw()
{
    m_check->setText(m_running ? QStringLiteral("Checking…") : QStringLiteral("Check flight details"));
    m_check->setEnabled(!m_running);
    m_noteLabel->setText(m_note.value_or(QString()));
    // Visibility follows whether a value is set, so hidden rows take no space in the layout.
    m_noteLabel->setVisible(m_note.has_value());
    m_summary->setText(summaryLines().join(u'\n'));
    m_summary->setVisible(m_result.has_value());
    m_use->setVisible(m_result.has_value());
}
