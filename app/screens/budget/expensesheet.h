#pragma once

#include "app/core/json.h"
#include "app/screens/shared/docentry.h"
#include "app/screens/shared/pendingdocument.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;

namespace engine {
struct AppContext;
}
namespace ui {
class Modal;
class SwitchRow;
class TextField;
} // namespace ui

class ShareOverridePicker;
class UploadBox;

// The body of the expense editor sheet and the values it holds while it is open: name, amount
// text, category, split flag, sharing choice, and the receipts (saved ones of an existing
// expense, which change on the server at once, and files waiting for a new expense's save).
class ExpenseSheet final : public QWidget
{
    Q_OBJECT

public:
    // The categories in the order the editor offers them; the first is a new expense's.
    static const QStringList &categories();

    ExpenseSheet(const TripContext &ctx, const engine::AppContext &platform, const std::optional<Json> &existing,
                 QWidget *parent = nullptr);

    std::optional<qint64> expenseId() const { return m_id; }
    QString name() const;
    QString amountText() const;
    const QString &category() const { return m_category; }
    bool split() const;
    const std::optional<QString> &shareOverride() const { return m_shareOverride; }
    const std::vector<PendingDocument> &pending() const { return m_pending; }
    // True once "Delete" has removed the expense on the server.
    bool wasDeleted() const { return m_deleted; }

    // The request body of a save: trimmed name, whole cents (0 for text that is not a number),
    // category, split as 1 or 0, and the sharing choice (null included).
    Json body() const;

    // The "Delete" action: deletes the expense, then closes the modal when it is still open.
    // A failure leaves the sheet open and says nothing.
    QCoro::Task<> deleteExpense(ui::Modal *modal);

private:
    QCoro::Task<> addReceipt(QString name, QByteArray bytes, std::optional<QString> mime);
    QCoro::Task<> removeReceipt(DocEntry entry);
    QCoro::Task<> openReceipt(DocEntry entry);
    QCoro::Task<> refetchDocuments();
    void showDocuments();

    TripContext m_ctx;
    const engine::AppContext *m_platform;
    // An existing expense talks to the server under its id (0 when the record has none, as the
    // update and the delete do); a new one keeps its receipts until it is saved.
    bool m_existing = false;
    std::optional<qint64> m_id;
    QString m_category;
    std::optional<QString> m_shareOverride;
    QList<DocEntry> m_documents;
    std::vector<PendingDocument> m_pending;
    bool m_deleted = false;

    ui::TextField *m_name = nullptr;
    ui::TextField *m_amount = nullptr;
    QComboBox *m_categoryBox = nullptr;
    UploadBox *m_uploads = nullptr;
    ui::SwitchRow *m_split = nullptr;
    ShareOverridePicker *m_sharing = nullptr;
};
