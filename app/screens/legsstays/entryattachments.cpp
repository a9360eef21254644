/*
 * Feeds a box of links and a box of files, and sends each change down one of two paths. With an
 * item id, a change is an API call followed by a relist that replaces the saved rows with the
 * server's reply; without one, it only edits the pending vectors. The id is set in the constructor
 * and stays fixed, so a widget keeps to one path for its whole life. Box handlers enter through
 * callIfAlive(), and the coroutines test a QPointer again after their own awaits, because the
 * sheet may close during a request.
 */
#include "app/screens/legsstays/entryattachments.h"

#include "app/core/apiclient.h"
#include "app/screens/shared/documentssection.h"
#include "app/screens/shared/emaillinkseditor.h"
#include "app/screens/shared/importresult.h"
#include "app/screens/shared/opendocument.h"
#include "app/session.h"
#include "engine/appentry.h"
#include "platform/ui/navigator.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// Sheets opened where no platform is published (tests that need none) still get their boxes.
const engine::AppContext &platformOf(const TripContext &trip)
{
    // Static because a reference to it is returned and must outlive this call.
    static const engine::AppContext none;
    const engine::AppContext *platform = trip.session().platform();
    return platform ? *platform : none;
}

// The handlers are kept by the boxes, which may call them after this widget has gone (a file
// chooser left open while the sheet closed): such a call does nothing.
template<typename... Args>
QCoro::Task<> callIfAlive(QPointer<EntryAttachments> self, QCoro::Task<> (EntryAttachments::*method)(Args...),
                          Args... args)
{
    // The arguments are taken by value and so live in the coroutine frame. No suspension lies
    // between this check and the call, so the widget cannot vanish in between; from there on the
    // method guards itself.
    if (!self)
        co_return;
    co_await (self.data()->*method)(std::move(args)...);
}

// Stricter than a plain QPointer test: a widget that still exists may already be unmounted. The
// null check comes first, so isMounted() is asked only about a living widget.
bool stillShown(const QPointer<EntryAttachments> &self)
{
    return self && ui::Navigator::isMounted(self);
}

} // namespace

EntryAttachments::EntryAttachments(const TripContext &trip, QString kind, const Json &record, QWidget *parent)
    : QWidget(parent)
    , m_trip(trip)
    , m_kind(std::move(kind))
    , m_itemId(pickInt(record, {"id"}))
{
    setObjectName(QStringLiteral("entryAttachments"));
    Json links;
    if (record.is_object()) {
        // Both spellings are accepted. The second is read only when the first is missing or null,
        // so an empty "email_links" array still wins. The object check comes first because value()
        // needs an object.
        links = record.value("email_links", Json());
        if (links.is_null())
            links = record.value("emailLinks", Json());
    }
    for (const Json &link : asMapList(links))
        m_savedLinks.append(EmailLinkEntry::fromJson(link));
    for (const Json &doc : asMapList(record.is_object() ? record.value("documents", Json()) : Json()))
        m_savedDocuments.append(DocEntry::fromJson(doc));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_links = new EmailLinksEditor(this);
    const QPointer<EntryAttachments> self(this);
    m_links->setOnAdd([self](QString label, QString url) {
        return callIfAlive(self, &EntryAttachments::addLink, std::move(label), std::move(url));
    });
    m_links->setOnDelete(
        [self](EmailLinkEntry entry) { return callIfAlive(self, &EntryAttachments::deleteLink, std::move(entry)); });
    m_links->setOnMarkImported(
        [self](EmailLinkEntry entry) { return callIfAlive(self, &EntryAttachments::markImported, std::move(entry)); });
    m_links->setOnImport(
        [self](EmailLinkEntry entry) { return callIfAlive(self, &EntryAttachments::importLink, std::move(entry)); });
    column->addWidget(m_links);

    const engine::AppContext &platform = platformOf(trip);
    m_documents = new DocumentsSection(platform, this);
    m_documents->setOnAdd([self](QString name, QByteArray bytes, std::optional<QString> mime) {
        return callIfAlive(self, &EntryAttachments::addDocument, std::move(name), std::move(bytes), std::move(mime));
    });
    m_documents->setOnRemove(
        [self](DocEntry entry) { return callIfAlive(self, &EntryAttachments::removeDocument, std::move(entry)); });
    // Opening needs the item id for the download and the services for showing the file, so without
    // either no handler is set. The handler captures copies instead of this widget and therefore
    // does not pass through callIfAlive().
    if (m_itemId && platform.services) {
        const engine::ServiceRegistry *services = platform.services;
        const TripContext tripContext = m_trip;
        const QString entryKind = m_kind;
        const qint64 itemId = *m_itemId;
        m_documents->setOnOpen([services, tripContext, entryKind, itemId](DocEntry entry) {
            const Json docId = entry.id;
            ApiClient *api = &tripContext.api();
            const qint64 tripId = tripContext.tripId();
            return openDocumentBytes(*services, entry.name, [api, tripId, entryKind, itemId, docId]() {
                return api->downloadDocument(tripId, entryKind, itemId, docId);
            });
        });
    }
    column->addWidget(m_documents);

    showLinks();
    showDocuments();
}

// A missing id marks the entry as new. The pending lists are filled only in that case, so for an
// existing entry they are empty here.
EntryDraft EntryAttachments::draft() const
{
    return EntryDraft{m_trip, m_kind, m_itemId, m_pendingLinks, m_pendingDocuments};
}

// A reply of {"import": {"applied": ["title", "notes"]}} gives those two keys. A missing or
// non-array "applied" gives an empty set, elements without a text form are skipped, and duplicates
// collapse.
QSet<QString> EntryAttachments::appliedKeys(const Json &reply)
{
    QSet<QString> keys;
    const Json import = subMap(reply, "import");
    const auto applied = import.find("applied");
    if (applied == import.end() || !applied->is_array())
        return keys;
    for (const Json &key : *applied) {
        if (const auto text = jsonText(key))
            keys.insert(*text);
    }
    return keys;
}

// Rebuilds the whole list, saved rows first and pending ones after them, so it must be called
// after each change to either source.
void EntryAttachments::showLinks()
{
    QList<EmailLinkEntry> rows = m_savedLinks;
    for (const PendingEmailLink &link : m_pendingLinks)
        rows.append(link.entry());
    m_links->setLinks(std::move(rows));
}

void EntryAttachments::showDocuments()
{
    QList<DocEntry> rows = m_savedDocuments;
    for (const PendingDocument &doc : m_pendingDocuments)
        rows.append(doc.entry());
    m_documents->setDocuments(std::move(rows));
}

QCoro::Task<> EntryAttachments::addLink(QString label, QString url)
{
    if (!m_itemId) {
        m_pendingLinks.emplace_back(label, url);
        showLinks();
        co_return;
    }
    QPointer<EntryAttachments> self(this);
    co_await m_trip.api().addEmailLink(m_trip.tripId(), m_kind, *m_itemId, label, url);
    if (!self)
        co_return;
    // The list is fetched again instead of appending a row here, so the box shows the link as the
    // server stored it.
    co_await relistLinks();
}

QCoro::Task<> EntryAttachments::deleteLink(EmailLinkEntry entry)
{
    // Pending rows are unknown to the server and are dropped locally; they have to be sorted out
    // before the id check, which would otherwise end the call without removing them.
    if (entry.pending) {
        removePendingEmailLink(m_pendingLinks, entry);
        showLinks();
        co_return;
    }
    if (!m_itemId)
        co_return;
    QPointer<EntryAttachments> self(this);
    co_await m_trip.api().deleteEmailLink(m_trip.tripId(), m_kind, *m_itemId, entry.id);
    if (!self)
        co_return;
    co_await relistLinks();
}

QCoro::Task<> EntryAttachments::markImported(EmailLinkEntry entry)
{
    // Both ids go into the request, so an unsaved entry or a link without an id is ignored.
    if (!m_itemId || entry.id.is_null())
        co_return;
    QPointer<EntryAttachments> self(this);
    co_await m_trip.api().markEmailLinkImported(m_trip.tripId(), m_kind, *m_itemId, entry.id);
    if (!self)
        co_return;
    co_await relistLinks();
}

QCoro::Task<> EntryAttachments::importLink(EmailLinkEntry entry)
{
    if (!m_itemId || entry.id.is_null())
        co_return;
    QPointer<EntryAttachments> self(this);
    const Json reply = co_await m_trip.api().importEmailLink(m_trip.tripId(), m_kind, *m_itemId, entry.id);
    if (!self)
        co_return;
    const QSet<QString> applied = appliedKeys(reply);
    if (reply.is_object()) {
        const auto item = reply.find("item");
        // The parentheses make a plain copy; with braces the JSON type could build a one-element
        // array around the item. Without a handler the import still goes on to the relist and the
        // result.
        if (item != reply.end() && item->is_object() && m_importApply)
            m_importApply(Json(*item), applied);
    }
    co_await relistLinks();
    // The relist returns quietly when the widget has gone, so it has to be checked again here, and
    // a sheet that has been closed should not get a result shown over it.
    if (!stillShown(self))
        co_return;
    co_await showImportResult(self, reply);
}

// Requires an item id, which each caller has checked, as it is dereferenced without a test.
QCoro::Task<> EntryAttachments::relistLinks()
{
    QPointer<EntryAttachments> self(this);
    const Json reply = co_await m_trip.api().emailLinks(m_trip.tripId(), m_kind, *m_itemId);
    if (!self)
        co_return;
    // Cleared only once the reply is here, so a failed request leaves the old rows in place.
    // Nothing suspends between clearing and refilling, so two overlapping relists cannot double
    // the rows.
    m_savedLinks.clear();
    for (const Json &link : asMapList(reply))
        m_savedLinks.append(EmailLinkEntry::fromJson(link));
    showLinks();
}

QCoro::Task<> EntryAttachments::addDocument(QString name, QByteArray bytes, std::optional<QString> mime)
{
    if (!m_itemId) {
        m_pendingDocuments.emplace_back(name, bytes, mime);
        showDocuments();
        co_return;
    }
    QPointer<EntryAttachments> self(this);
    // Pending files keep their raw bytes; only an upload is encoded, which turns every 3 bytes
    // into 4 characters. An unknown type is sent as an empty string.
    const QByteArray base64 = bytes.toBase64();
    const QString mimeText = mime.value_or(QString());
    co_await m_trip.api().uploadDocument(m_trip.tripId(), m_kind, *m_itemId, name, base64, mimeText);
    if (!self)
        co_return;
    co_await relistDocuments();
}

QCoro::Task<> EntryAttachments::removeDocument(DocEntry entry)
{
    if (entry.pending) {
        removePendingDocument(m_pendingDocuments, entry);
        showDocuments();
        co_return;
    }
    if (!m_itemId)
        co_return;
    QPointer<EntryAttachments> self(this);
    co_await m_trip.api().deleteDocument(m_trip.tripId(), m_kind, *m_itemId, entry.id);
    if (!self)
        co_return;
    co_await relistDocuments();
}

// Follows the same rules as relistLinks(): the id must be set, and the old rows stay until the
// reply has arrived.
QCoro::Task<> EntryAttachments::relistDocuments()
{
    QPointer<EntryAttachments> self(this);
    const Json reply = co_await m_trip.api().documents(m_trip.tripId(), m_kind, *m_itemId);
    if (!self)
        co_return;
    m_savedDocuments.clear();
    for (const Json &doc : asMapList(reply))
        m_savedDocuments.append(DocEntry::fromJson(doc));
    showDocuments();
}
