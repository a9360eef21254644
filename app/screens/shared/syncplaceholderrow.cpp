/*
 * Builds a tinted card with a title, a list of notes and a button that asks for a new note. The
 * constructor and a successful save both go through rebuild(), which draws the title and lines
 * from the records mine() selects. Saving posts the note, fetches the connections again, redraws
 * the row and then runs the owner's reload. The row may be destroyed during any of these waits, so
 * the coroutine works on copies and checks a guarded pointer before touching members.
 */
#include "app/screens/shared/syncplaceholderrow.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/textfield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SyncPlaceholderRow::SyncPlaceholderRow(ApiClient &api, qint64 tripId, const Json &connections, Reload reload,
                                       const QString &service, QWidget *parent)
    : QWidget(parent)
    , m_api(&api)
    , m_tripId(tripId)
    , m_connections(asMapList(connections))
    , m_reload(std::move(reload))
    , m_service(service)
{
    setObjectName(QStringLiteral("syncPlaceholderRow"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new ui::Card(this);
    QColor tint = QColor::fromRgba(theme::border);
    tint.setAlphaF(0.5f);
    card->setColor(tint);
    outer->addWidget(card);

    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(card);
    icon->setPixmap(ui::iconPixmap(QStringLiteral("sync"), 20, QColor::fromRgba(theme::muted), devicePixelRatioF()));
    heading->addWidget(icon);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("syncTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    heading->addWidget(m_title, 1);
    card->column()->addLayout(heading);

    auto *notes = new QWidget(card);
    m_notes = new QVBoxLayout(notes);
    m_notes->setContentsMargins(28, 0, 0, 0);
    m_notes->setSpacing(2);
    card->addWidget(notes);

    auto *line = new QLabel(QStringLiteral("Sync turns on when API access is connected — nothing syncs yet."), card);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    card->addWidget(line);
    auto *add = ui::textButton(QStringLiteral("Add connection note"), card);
    add->setObjectName(QStringLiteral("addConnectionNoteButton"));
    add->setIcon(ui::icon(QStringLiteral("add")));
    card->column()->addWidget(add, 0, Qt::AlignLeft);
    connect(add, &QPushButton::clicked, this, &SyncPlaceholderRow::addNote);
    // Comes last because it writes to m_title and m_notes, which must exist by then.
    rebuild();
}

std::vector<Json> SyncPlaceholderRow::mine() const
{
    std::vector<Json> records;
    for (const Json &record : m_connections) {
        // A record for "lodging" is left out of an "airline" row, but one without a service is
        // listed by the rows of both.
        const auto kind = pickStr(record, {"service", "area", "kind"});
        if (!kind || *kind == m_service)
            records.push_back(record);
    }
    return records;
}

void SyncPlaceholderRow::addNote()
{
    // The task is dropped here: the coroutine starts at once and runs on by itself, so it has to
    // report its own failures.
    runAddNote();
}

QCoro::Task<> SyncPlaceholderRow::runAddNote()
{
    // Turns null when the row is destroyed, which can happen while the dialog is open or a request
    // is running.
    QPointer<SyncPlaceholderRow> self(this);
    auto *modal = new ui::Modal(this);
    modal->setObjectName(QStringLiteral("addConnectionNoteDialog"));
    modal->setTitle(QStringLiteral("Add connection note"));
    auto *field = new ui::TextField(QStringLiteral("Service / account"));
    field->setObjectName(QStringLiteral("connectionNoteField"));
    field->lineEdit()->setPlaceholderText(QStringLiteral("e.g. Airbnb account, airline app…"));
    modal->setContent(field);
    modal->addAction(QStringLiteral("Cancel"), false);
    modal->addAction(QStringLiteral("Save note"), true, ui::Modal::ActionStyle::Filled);
    const std::optional<QVariant> answer = co_await modal->run();
    // The field is still there right after the await (the modal goes once the waiter resumed).
    if (!self || !answer || !answer->toBool())
        co_return;
    // A note of spaces only trims to nothing and ends here without a request.
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        co_return;

    // Copied before the first request, since members cannot be read once the row is gone. The
    // client is only a pointer, so it must outlive the whole sequence.
    ApiClient *api = m_api;
    const qint64 tripId = m_tripId;
    const Reload reload = m_reload;
    const QString service = m_service;
    try {
        Json note = Json::object();
        note["service"] = service.toStdString();
        note["label"] = text.toStdString();
        co_await api->addConnection(tripId, std::move(note));
        // The full list is fetched again rather than the note appended, so the row shows the
        // records as the server holds them.
        const Json connections = co_await api->connections(tripId);
        if (self) {
            m_connections = asMapList(connections);
            rebuild();
        }
        // Runs even when the row is gone, because the trip has changed all the same.
        if (reload)
            co_await reload();
    } catch (const std::exception &failure) {
        // A failed post, fetch or reload ends up here; without the row there is nowhere to show
        // it.
        if (self)
            showError(self, failure);
    }
}

void SyncPlaceholderRow::rebuild()
{
    // A layout item does not own its widget, so the label and the item are deleted separately.
    while (QLayoutItem *item = m_notes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<Json> records = mine();
    // Two matching records give "2 connection note(s) recorded".
    m_title->setText(records.empty() ? QStringLiteral("No sync connection yet")
                                     : QString::number(records.size()) + u" connection note(s) recorded");
    for (const Json &record : records) {
        auto *line = new QLabel(pickStr(record, {"label", "name", "service"}).value_or(QStringLiteral("Connection")),
                                m_notes->parentWidget());
        line->setObjectName(QStringLiteral("connectionNote"));
        line->setTextFormat(Qt::PlainText);
        m_notes->addWidget(line);
    }
}
