#pragma once

#include "app/core/json.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/shared/docentry.h"
#include "app/screens/shared/emaillinkentry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class DocumentsSection;
class EmailLinksEditor;

// The links and files of one open leg or stay sheet. For an entry with an id every change goes
// to the server at once and the lists show the server's answer; for a new entry they wait as
// pending rows until the entry is saved (see draft()).
class EntryAttachments final : public QWidget
{
    Q_OBJECT

public:
    // Fills the sheet's fields from an imported record, given the keys the server applied.
    using ImportApply = std::function<void(const Json &item, const QSet<QString> &applied)>;

    EntryAttachments(const TripContext &trip, QString kind, const Json &record, QWidget *parent = nullptr);

    void setImportApply(ImportApply apply) { m_importApply = std::move(apply); }

    const std::optional<qint64> &itemId() const { return m_itemId; }
    // The state the save needs once the sheet has gone.
    EntryDraft draft() const;

    EmailLinksEditor *linksEditor() const { return m_links; }
    DocumentsSection *documentsSection() const { return m_documents; }

    // The keys an import reply says it applied.
    static QSet<QString> appliedKeys(const Json &reply);

private:
    QCoro::Task<> addLink(QString label, QString url);
    QCoro::Task<> deleteLink(EmailLinkEntry entry);
    QCoro::Task<> markImported(EmailLinkEntry entry);
    QCoro::Task<> importLink(EmailLinkEntry entry);
    QCoro::Task<> relistLinks();
    QCoro::Task<> addDocument(QString name, QByteArray bytes, std::optional<QString> mime);
    QCoro::Task<> removeDocument(DocEntry entry);
    QCoro::Task<> relistDocuments();
    void showLinks();
    void showDocuments();

    TripContext m_trip;
    QString m_kind;
    std::optional<qint64> m_itemId;
    QList<EmailLinkEntry> m_savedLinks;
    QList<DocEntry> m_savedDocuments;
    std::vector<PendingEmailLink> m_pendingLinks;
    std::vector<PendingDocument> m_pendingDocuments;
    ImportApply m_importApply;

    EmailLinksEditor *m_links = nullptr;
    DocumentsSection *m_documents = nullptr;
};
