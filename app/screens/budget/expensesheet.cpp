/*
 * Builds the expense form, fills it from an existing record or with defaults, and turns what it
 * holds into a save request through body(). Receipts take one of two paths: files for a new
 * expense wait in m_pending, while each add or remove on an existing expense goes to the server
 * and the saved list is then fetched again. showDocuments() joins both lists for the upload box.
 * Methods that touch the sheet after a co_await first check a QPointer to it, since the sheet can
 * be destroyed while a request is running.
 */
#include "app/screens/budget/expensesheet.h"

#include "app/core/apiclient.h"
#include "app/core/money.h"
#include "app/screens/budget/budgetfigures.h"
#include "app/screens/shared/opendocument.h"
#include "app/screens/shared/shareoverridepicker.h"
#include "app/screens/shared/uploadbox.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/ui/modal.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kKind = QStringLiteral("expenses");

// Plain text format shows names or amounts that look like markup literally instead of rendering
// them.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order is also the index order of the combo box.
const QStringList &ExpenseSheet::categories()
{
    static const QStringList list = {
        QStringLiteral("Food"),     QStringLiteral("Airfare"),         QStringLiteral("Ski Passes"),
        QStringLiteral("Lodging"),  QStringLiteral("Flights"),         QStringLiteral("Tours & Tickets"),
        QStringLiteral("Rideshare"), QStringLiteral("Pass"),           QStringLiteral("Fuel"),
        QStringLiteral("Other"),
    };
    return list;
}

// Only the address of the platform context is stored, so that context must outlive the sheet.
ExpenseSheet::ExpenseSheet(const TripContext &ctx, const engine::AppContext &platform,
                           const std::optional<Json> &existing, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_platform(&platform)
    , m_category(categories().first())
{
    setObjectName(QStringLiteral("expenseSheet"));
    QString name;
    QString amount;
    bool split = true;
    // Fields absent from the record fall back to an empty name, 0 cents, the first category and
    // split switched on. Where two key spellings are listed, either is accepted.
    if (existing) {
        name = pickStr(*existing, {"name"}).value_or(QString());
        amount = centsText(pickInt(*existing, {"amount_cents", "amountCents"}).value_or(0));
        m_category = pickStr(*existing, {"category"}).value_or(categories().first());
        split = pickBool(*existing, {"split"}, true);
        m_shareOverride = pickStr(*existing, {"share_override", "shareOverride"});
        m_id = pickInt(*existing, {"id"});
        m_existing = true;
        // Subscripting a const JSON object cannot insert a missing key, so its presence is checked
        // first.
        if (existing->is_object() && existing->contains("documents")) {
            for (const Json &record : asMapList((*existing)["documents"]))
                m_documents.append(DocEntry::fromJson(record));
        }
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_name = new ui::TextField(QStringLiteral("Name"), this);
    m_name->setObjectName(QStringLiteral("expenseName"));
    m_name->setText(name);
    column->addWidget(m_name);

    m_amount = new ui::TextField(QStringLiteral("Amount"), this);
    m_amount->setObjectName(QStringLiteral("expenseAmount"));
    // NOTE: the prefix stays "$ " whatever the trip's currency; the amount is in that currency.
    m_amount->setPrefixText(QStringLiteral("$ "));
    m_amount->setInputHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setText(amount);
    column->addWidget(m_amount);

    auto *categoryLabel = plainLabel(QStringLiteral("Category"), this);
    categoryLabel->setProperty("role", QStringLiteral("secondary"));
    column->addWidget(categoryLabel);
    m_categoryBox = new QComboBox(this);
    m_categoryBox->setObjectName(QStringLiteral("expenseCategory"));
    m_categoryBox->setAccessibleName(QStringLiteral("Category"));
    // Adding items to an empty combo box selects the first one. The setCurrentIndex() below
    // therefore matters for an unlisted category too: indexOf() gives -1, which clears that
    // selection.
    m_categoryBox->addItems(categories());
    // A category from elsewhere shows no choice and is kept until another one is picked.
    m_categoryBox->setCurrentIndex(int(categories().indexOf(m_category)));
    // activated fires for the user's picks and not for setCurrentIndex(), so showing no choice
    // leaves m_category untouched.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_category = m_categoryBox->itemText(index);
    });
    categoryLabel->setBuddy(m_categoryBox);
    column->addWidget(m_categoryBox);

    auto *heading = plainLabel(QStringLiteral("Receipt photo"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(heading);
    auto *help = plainLabel(QStringLiteral("Take or attach the receipt right here while you record the expense — it is "
                                           "saved with the expense and shows in the trip Documents."),
                            this);
    help->setProperty("role", QStringLiteral("secondary"));
    column->addWidget(help);

    m_uploads = new UploadBox(platform, this);
    m_uploads->setObjectName(QStringLiteral("receiptUploads"));
    // These callbacks capture the sheet itself; the upload box is its child and goes away with it.
    m_uploads->setOnAdd([this](QString fileName, QByteArray bytes, std::optional<QString> mime) {
        return addReceipt(std::move(fileName), std::move(bytes), std::move(mime));
    });
    m_uploads->setOnRemove([this](DocEntry entry) { return removeReceipt(std::move(entry)); });
    // Opening downloads the file from the server, so it is offered only when there is a saved
    // expense to download from.
    if (m_existing)
        m_uploads->setOnOpen([this](DocEntry entry) { return openReceipt(std::move(entry)); });
    column->addWidget(m_uploads);
    showDocuments();

    m_split = new ui::SwitchRow(QStringLiteral("Split with the group"), QString(), this);
    m_split->setObjectName(QStringLiteral("expenseSplit"));
    m_split->setChecked(split);
    column->addWidget(m_split);

    m_sharing = new ShareOverridePicker(this);
    m_sharing->setObjectName(QStringLiteral("expenseSharing"));
    // The starting value is set before the callback is attached, so it cannot come back as if the
    // user had changed it.
    m_sharing->setShareOverride(m_shareOverride);
    m_sharing->setOnChanged([this](std::optional<QString> value) { m_shareOverride = std::move(value); });
    column->addWidget(m_sharing);
}

QString ExpenseSheet::name() const
{
    return m_name->text();
}

QString ExpenseSheet::amountText() const
{
    return m_amount->text();
}

bool ExpenseSheet::split() const
{
    return m_split->isChecked();
}

Json ExpenseSheet::body() const
{
    // NOTE: text that is not a number saves 0 cents, as the server has always been sent.
    const qint64 cents = dollarsToCents(amountText().trimmed()).value_or(0);
    Json body = Json::object();
    body["name"] = name().trimmed().toStdString();
    body["amount_cents"] = cents;
    body["category"] = m_category.toStdString();
    body["split"] = split() ? 1 : 0;
    // An unset choice becomes an explicit JSON null, so the key is present in the request either
    // way.
    body["share_override"] = m_shareOverride ? Json(m_shareOverride->toStdString()) : Json(nullptr);
    return body;
}

void ExpenseSheet::showDocuments()
{
    // This is a copy because the pending rows are added for display only; appending them to
    // m_documents would mix unsaved files into the saved list.
    QList<DocEntry> rows = m_documents;
    for (const PendingDocument &file : m_pending)
        rows.append(file.entry());
    m_uploads->setDocuments(std::move(rows));
}

// Replaces the saved list as a whole instead of patching it, so the rows match the server after an
// upload or a delete. If the request throws, the assignment is not reached, the old rows stay, and
// the exception passes to the awaiting caller.
QCoro::Task<> ExpenseSheet::refetchDocuments()
{
    QPointer<ExpenseSheet> self(this);
    const TripContext ctx = m_ctx;
    const qint64 id = m_id.value_or(0);
    const Json reply = co_await ctx.api().expenseDocuments(ctx.tripId(), id);
    if (!self)
        co_return;
    QList<DocEntry> documents;
    for (const Json &record : asMapList(reply))
        documents.append(DocEntry::fromJson(record));
    m_documents = std::move(documents);
    showDocuments();
}

// A new expense queues the file and finishes without a request. An existing one uploads first and
// gets its row from the refetch, so a failed upload adds no row; the exception is left to whoever
// awaits the task.
QCoro::Task<> ExpenseSheet::addReceipt(QString fileName, QByteArray bytes, std::optional<QString> mime)
{
    if (!m_existing) {
        m_pending.emplace_back(std::move(fileName), std::move(bytes), std::move(mime));
        showDocuments();
        co_return;
    }
    QPointer<ExpenseSheet> self(this);
    const TripContext ctx = m_ctx;
    // The file travels as base64 text, and an unknown MIME type is sent as an empty string.
    co_await ctx.api().uploadExpenseDocument(ctx.tripId(), m_id.value_or(0), fileName, bytes.toBase64(),
                                             mime.value_or(QString()));
    // refetchDocuments() guards itself only once it is running, so the sheet must be known to
    // exist before the call.
    if (!self)
        co_return;
    co_await refetchDocuments();
}

QCoro::Task<> ExpenseSheet::removeReceipt(DocEntry entry)
{
    // The entry's own flag decides first: a waiting file is dropped from m_pending without a
    // request.
    if (entry.pending) {
        removePendingDocument(m_pending, entry);
        showDocuments();
        co_return;
    }
    if (!m_existing)
        co_return;
    QPointer<ExpenseSheet> self(this);
    const TripContext ctx = m_ctx;
    co_await ctx.api().deleteExpenseDocument(ctx.tripId(), m_id.value_or(0), entry.id);
    if (!self)
        co_return;
    co_await refetchDocuments();
}

QCoro::Task<> ExpenseSheet::openReceipt(DocEntry entry)
{
    // Stands in when the platform has no service registry. It is static so that the reference
    // below stays valid while the coroutine is suspended.
    static const engine::ServiceRegistry noServices;
    const engine::ServiceRegistry &services = m_platform->services ? *m_platform->services : noServices;
    const TripContext ctx = m_ctx;
    const qint64 id = m_id.value_or(0);
    const Json docId = entry.id;
    // The download works from copies of the context and ids and never reaches for the sheet.
    co_await openDocumentBytes(services, entry.name, [ctx, id, docId]() -> QCoro::Task<QByteArray> {
        co_return co_await ctx.api().downloadExpenseDocument(ctx.tripId(), id, docId);
    });
}

QCoro::Task<> ExpenseSheet::deleteExpense(ui::Modal *modal)
{
    QPointer<ExpenseSheet> self(this);
    QPointer<ui::Modal> sheet(modal);
    const TripContext ctx = m_ctx;
    try {
        co_await ctx.api().deleteItem(ctx.tripId(), kKind, m_id.value_or(0));
    } catch (const std::exception &) {
        co_return; // the sheet stays open; nothing is said
    }
    // The sheet may have been closed while the request ran, and then there is no open modal to
    // dismiss.
    if (!self || !sheet || !sheet->isVisible())
        co_return;
    // Set before dismiss() so that code resuming when the modal closes already sees the expense as
    // deleted.
    m_deleted = true;
    sheet->dismiss();
}
