#pragma once

#include "app/screens/shared/emaillinkentry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace ui {
class TextField;
}

// The e-mail and guest-portal links of an entry, with add, delete, import and mark-imported.
// It keeps only what is typed and a busy flag; every change goes to the owner's handlers,
// one at a time, and a failure shows in a snack bar.
class EmailLinksEditor final : public QWidget
{
    Q_OBJECT

public:
    using AddHandler = std::function<QCoro::Task<>(QString label, QString url)>;
    using EntryHandler = std::function<QCoro::Task<>(EmailLinkEntry entry)>;

    explicit EmailLinksEditor(QWidget *parent = nullptr);

    // The saved links followed by the pending ones; the typed texts are kept.
    void setLinks(QList<EmailLinkEntry> links);
    const QList<EmailLinkEntry> &links() const { return m_links; }
    void setOnAdd(AddHandler handler) { m_onAdd = std::move(handler); }
    void setOnDelete(EntryHandler handler) { m_onDelete = std::move(handler); }
    void setOnMarkImported(EntryHandler handler) { m_onMarkImported = std::move(handler); }
    void setOnImport(EntryHandler handler) { m_onImport = std::move(handler); }

    bool isBusy() const { return m_busy; }
    ui::TextField *labelField() const { return m_label; }
    ui::TextField *urlField() const { return m_url; }
    QPushButton *addButton() const { return m_add; }

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> addLink();
    void runEntry(const EntryHandler &handler, const EmailLinkEntry &entry);
    void setBusy(bool busy);
    void rebuildRows();
    void updateEnabled();

    QList<EmailLinkEntry> m_links;
    AddHandler m_onAdd;
    EntryHandler m_onDelete;
    EntryHandler m_onMarkImported;
    EntryHandler m_onImport;
    bool m_busy = false;

    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    ui::TextField *m_label = nullptr;
    ui::TextField *m_url = nullptr;
    QPushButton *m_add = nullptr;
};
