/*
 * Shows a trip's expenses as a list under a summary of totals, and runs the sheets that add, edit,
 * delete and export them. The constructor and each graphReplaced signal call rebuild, which
 * computes the figures from the trip context, hands them to the model and makes a new summary
 * widget for row 0. Edits are sent to the server and followed by a reload of the trip; they do not
 * touch the model directly. The sheets and exports are coroutines, so the screen can be destroyed
 * while they wait, and they check a QPointer to it before using it again.
 */
#include "app/screens/budget/budgetscreen.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/core/money.h"
#include "app/screens/budget/budgetmodel.h"
#include "app/screens/budget/budgetrowdelegate.h"
#include "app/screens/budget/expensesheet.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/shared/unsentattachments.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/statementtext.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/pdfshare.h"
#include "platform/services/pdftextwriter.h"
#include "platform/services/privatetempfiles.h"
#include "platform/services/sharesheet.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcBudget, "roamwell.budget")

namespace {

const QString kKind = QStringLiteral("expenses");
constexpr int kMaxContentWidth = 760;

// A step of an export that the desktop could not do (no service, a file that was not written).
class ExportStepError : public std::runtime_error
{
public:
    // The whole sentence is put together here, so the handler can show it like any other
    // exception, for example "Couldn’t finish the export: sharing files is not available on this
    // device". It is kept as UTF-8 because what() can carry only bytes.
    explicit ExportStepError(const QString &text)
        : std::runtime_error(QString(QStringLiteral("Couldn’t finish the export: ") + text).toStdString())
    {
    }
};

// The labels show data such as payer labels. Left to its default, QLabel would look for markup in
// the text and render it as rich text, so plain text is set outright.
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = plainLabel(text, parent);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

// One choice of the export sheet: icon, title and a line of explanation, pressed as a whole.
class ChoiceRow final : public QAbstractButton
{
public:
    ChoiceRow(const QString &iconName, const QString &title, const QString &subtitle, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        // The title is drawn by a child label and the button's own text stays empty, so assistive
        // tools need the name given here.
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(14);
        auto *icon = new QLabel(this);
        icon->setPixmap(ui::iconPixmap(iconName, 26, QColor::fromRgba(theme::primary), devicePixelRatioF()));
        icon->setFixedSize(26, 26);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *heading = plainLabel(title, this);
        heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(heading);
        column->addWidget(secondaryLabel(subtitle, this));
        row->addLayout(column, 1);
        // Mouse events go straight to the button beneath the labels, so the row acts as one
        // target. The loop has to follow the last label, since findChildren sees only those that
        // already exist.
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    // The labels wrap, so a narrower sheet makes the row taller. Passing the layout's answer on
    // lets the column around the row give it that height instead of cutting the subtitle off.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill(Qt::transparent);
        // Pressed is tested before hovered because a pressed row is usually under the mouse as
        // well. Both use the same ink, at an opacity of 28 or 15 out of 255.
        if (isDown())
            fill = QColor(45, 42, 38, 28);
        else if (underMouse())
            fill = QColor(45, 42, 38, 15);
        painter.setPen(hasFocus() ? QPen(QColor::fromRgba(theme::primary), 1) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

QWidget *createBudgetScreen(const TripContext &context)
{
    return new BudgetScreen(context);
}

BudgetScreen::BudgetScreen(const TripContext &ctx, QWidget *parent)
    : ui::Page(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("BudgetScreen"));
    setTitle(QStringLiteral("Budget & Expenses"));
    setTitleBottom(tripHomeBarBottom());

    auto *fab = new QPushButton(ui::icon(QStringLiteral("add"), QColor::fromRgba(0xFF410001)), QStringLiteral("Expense"));
    fab->setObjectName(QStringLiteral("addExpenseButton"));
    // The task that expenseSheet returns is not kept: the coroutine starts at once and carries on
    // by itself. The same holds for the other handlers on this screen that start one.
    connect(fab, &QPushButton::clicked, this, [this] { expenseSheet(); });
    setFloatingButton(fab);

    m_model = new BudgetModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("expenseList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new BudgetRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    // Nothing stays selected, but the current index still moves with the arrow keys, and that
    // index is what eventFilter reads.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setMaximumWidth(kMaxContentWidth);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_model->kindAt(index.row()) == BudgetModel::RowKind::Expense)
            editExpense(m_model->expenseAt(index.row()));
    });
    // Return opens the expense that has the keyboard focus, as a click does.
    m_list->installEventFilter(this);
    auto *body = new QWidget;
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    // Centred with a readable width on wide windows.
    centre->addStretch(1);
    // The large stretch gives the list nearly the whole width until it reaches its maximum of 760;
    // beyond that the side stretches share the rest. A body 1000 wide leaves 240, so 120 on each
    // side.
    centre->addWidget(m_list, 100);
    centre->addStretch(1);
    setBody(body);

    connect(m_ctx.source(), &TripGraphSource::graphReplaced, this, &BudgetScreen::rebuild);
    // Comes last because it needs the model, the list and the delegate, and the signal only
    // reports later changes.
    rebuild();
}

// When the session has no platform context, an empty one takes its place, so callers need no null
// test for the context itself. It is static because a reference to it is returned. The exports
// still test the `services` pointer on their own.
const engine::AppContext &BudgetScreen::platform() const
{
    static const engine::AppContext none;
    const engine::AppContext *context = m_ctx.session().platform();
    return context ? *context : none;
}

void BudgetScreen::rebuild()
{
    // Read before the model reset, which sends the view back to the top.
    const int scrolled = m_list->verticalScrollBar()->value();
    // A model reset drops the row widgets: the summary is made anew for the new figures, and the
    // old one goes now rather than at the view's leisure.
    const QPointer<QWidget> oldSummary = m_list->indexWidget(m_model->index(0, 0));
    m_model->setFigures(
        BudgetFigures::compute(m_ctx.expenses(), m_ctx.trip(), m_ctx.countOf("members")));
    // The reset may already have deleted the widget. The QPointer is null in that case, and
    // deleting null does nothing.
    delete oldSummary.data();
    // Has to follow setFigures: makeSummary reads the model's new figures, and the reset
    // invalidated the index the old widget belonged to. Row 0 is the summary even with no
    // expenses, so the index is valid on the first call too.
    m_list->setIndexWidget(m_model->index(0, 0), makeSummary());
    // Laid out at once rather than when the view next gets to it: the delegate can now ask the new
    // summary for its height, and the scroll range must be right before the position is restored.
    // If the list has become shorter, setValue stops at the new end.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(scrolled);
}

void BudgetScreen::resizeEvent(QResizeEvent *event)
{
    ui::Page::resizeEvent(event);
    // The summary's height follows the width its lines wrap at.
    m_list->doItemsLayout();
}

// With no current row the index gives -1, which kindAt reports as Footer, so the key passes on
// untouched. When an expense is opened, returning true keeps the list from handling the same key
// as well.
bool BudgetScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = m_list->currentIndex().row();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)
            && m_model->kindAt(row) == BudgetModel::RowKind::Expense) {
            editExpense(m_model->expenseAt(row));
            return true;
        }
    }
    return ui::Page::eventFilter(watched, event);
}

// Builds the summary from the figures the model holds at this moment; nothing in it updates later,
// so new figures need a new widget. The holder is returned without a parent, and setIndexWidget in
// rebuild hands it to the view, which owns it from then on.
QWidget *BudgetScreen::makeSummary()
{
    const BudgetFigures &figures = m_model->figures();
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("budgetSummary"));
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(BudgetRowDelegate::kSideMargin, 16, BudgetRowDelegate::kSideMargin, 8);
    auto *card = new ui::Card(holder);
    outer->addWidget(card);

    card->addWidget(secondaryLabel(QStringLiteral("Trip total"), card));
    auto *total = plainLabel(moneyText(figures.total, figures.currency), card);
    total->setObjectName(QStringLiteral("budgetTotal"));
    total->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800;"));
    card->addWidget(total);
    // The test is for presence, not for value: a budgetCents of 0 would still get its line.
    if (figures.budgetCents) {
        auto *budget = plainLabel(QStringLiteral("Budget: ") + moneyText(*figures.budgetCents, figures.currency), card);
        budget->setObjectName(QStringLiteral("budgetLine"));
        card->addWidget(budget);
    }
    auto *paid = plainLabel(
        QStringLiteral("Paid per person (simple totals — full netted settle-up is not built yet):"), card);
    paid->setStyleSheet(QStringLiteral("font-weight: 700;"));
    card->column()->addSpacing(6);
    card->addWidget(paid);
    for (const BudgetFigures::PayerTotal &payer : figures.payers) {
        auto *line = plainLabel(payer.label + QStringLiteral(": ") + moneyText(payer.cents, figures.currency), card);
        line->setObjectName(QStringLiteral("payerLine"));
        card->addWidget(line);
    }
    if (figures.evenShare) {
        auto *share = plainLabel(QStringLiteral("Even share each: ") + moneyText(*figures.evenShare, figures.currency),
                                 card);
        share->setObjectName(QStringLiteral("evenShareLine"));
        card->addWidget(share);
    }
    card->column()->addSpacing(8);
    auto *exportButton = ui::outlinedButton(QStringLiteral("Export expenses"), QStringLiteral("share"), card);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportSheet(); });
    card->addWidget(exportButton);
    auto *note = secondaryLabel(QStringLiteral("Exports cover exactly the expenses you can see in this trip — nothing more."),
                                card);
    note->setStyleSheet(QStringLiteral("font-size: 12px;"));
    card->addWidget(note);
    // Set after the button is in the column, as the layout must already contain it. Without the
    // alignment the button would be stretched across the card.
    card->column()->setAlignment(exportButton, Qt::AlignLeft);
    return holder;
}

// The record is taken by value because the sheet can stay open across a reload, which replaces the
// records in the model. Shopping expenses stop here with a hint and never reach the sheet.
QCoro::Task<> BudgetScreen::editExpense(Json expense)
{
    if (isShoppingExpense(expense)) {
        ui::showSnackBar(this,
                         QStringLiteral("This expense came from the Shopping list — edit the pick-up there and the "
                                        "budget follows."),
                         std::chrono::milliseconds(4000));
        co_return;
    }
    co_await expenseSheet(std::move(expense));
}

// Adds an expense when `existing` is empty and edits that record otherwise. It runs in three
// steps: wait for the sheet, copy everything needed out of it, then send the change and reload.
// After the first wait it uses only `self`, `sheet` and the local copies, not the members, because
// the screen may be gone by then.
QCoro::Task<> BudgetScreen::expenseSheet(std::optional<Json> existing)
{
    QPointer<BudgetScreen> self(this);
    const TripContext ctx = m_ctx;
    auto *modal = new ui::Modal(this, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("expenseModal"));
    modal->setTitle(existing ? QStringLiteral("Edit expense") : QStringLiteral("Add expense"));
    QPointer<ExpenseSheet> sheet = new ExpenseSheet(ctx, platform(), existing);
    modal->setContent(sheet);
    modal->addAction(QStringLiteral("Save"), true, ui::Modal::ActionStyle::Filled)
        ->setObjectName(QStringLiteral("saveExpenseButton"));
    // An amount with no cents is refused while the sheet is open, so what was typed stays.
    modal->setCloseCheck([sheet](const QVariant &value) {
        // True lets the sheet close. Cancelling, or any value other than a true bool, gets through
        // at once; only a save whose amount reads as out of range is held back, with the error
        // shown on the sheet.
        if (value.typeId() != QMetaType::Bool || !value.toBool() || !sheet
            || !readAmount(sheet->amountText()).outOfRange)
            return true;
        showError(sheet, amountOutOfRangeText());
        return false;
    });
    if (existing) {
        QPushButton *remove = modal->addButton(QStringLiteral("Delete"), ui::Modal::ActionStyle::Destructive);
        remove->setObjectName(QStringLiteral("deleteExpenseButton"));
        // The sheet is the connection's context object, so the handler is dropped together with
        // it. The lambda tests its own QPointer before the call.
        connect(remove, &QPushButton::clicked, sheet, [sheet, modal] {
            if (sheet)
                sheet->deleteExpense(modal);
        });
    }

    const std::optional<QVariant> answer = co_await modal->run();
    // The sheet is still there right after the wait (the modal goes once this code has run on).
    if (!self || !sheet)
        co_return;
    // Everything is read from the sheet here, before the next co_await returns to the event loop,
    // since the modal and its sheet may be deleted from then on.
    const bool deleted = sheet->wasDeleted();
    const bool saved = answer && answer->toBool();
    const std::optional<qint64> id = sheet->expenseId();
    const Json body = sheet->body();
    const std::vector<PendingDocument> pending = sheet->pending();
    // Tested before `saved`, so that a deleted expense is not sent again as an update. Only the
    // reload is left to do.
    if (deleted) {
        co_await ctx.reload();
        co_return;
    }
    // Nothing is sent when the sheet was left without saving or the name is blank; a name of three
    // spaces trims to empty and counts as blank.
    if (!saved || sheet->name().trimmed().isEmpty())
        co_return;

    try {
        if (!existing) {
            const Json reply = co_await ctx.api().createItem(ctx.tripId(), kKind, body);
            // Documents are attached by expense id, so the expense has to be created before any
            // file can go up. If the reply yields no id and no files wait, there is nothing left
            // but the reload.
            const std::optional<qint64> newId = createdItemId(reply);
            if (!newId && !pending.empty()) {
                // The expense exists but cannot be named: show it, then say what was not attached.
                co_await ctx.reload();
                throw UnsentAttachments({}, pending);
            }
            if (newId) {
                // Files go up one after another, each waited for. An upload that throws ends the
                // loop, and the handler below reports it.
                for (const PendingDocument &file : pending) {
                    co_await ctx.api().uploadExpenseDocument(ctx.tripId(), *newId, file.name(),
                                                             file.bytes().toBase64(),
                                                             file.mime().value_or(QString()));
                }
            }
        } else {
            co_await ctx.api().updateItem(ctx.tripId(), kKind, id.value_or(0), body);
        }
        co_await ctx.reload();
    } catch (const std::exception &failure) {
        // Errors from the requests and the UnsentAttachments thrown above both arrive here. They
        // are shown only if the screen still exists and is still mounted; otherwise there is no
        // page to show them on.
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
    }
}

// Each row finishes the modal with a word, "pdf" or "csv", and the matching export starts once
// run() has returned it. Leaving the sheet without a choice ends the method there, with no
// exportFinished signal.
QCoro::Task<> BudgetScreen::exportSheet()
{
    QPointer<BudgetScreen> self(this);
    auto *modal = new ui::Modal(this, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("exportModal"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *pdf = new ChoiceRow(QStringLiteral("picture_as_pdf"), QStringLiteral("PDF statement"),
                              QStringLiteral("Every expense, who paid what, and who owes whom — the keep-forever copy."),
                              content);
    pdf->setObjectName(QStringLiteral("exportPdfRow"));
    connect(pdf, &QAbstractButton::clicked, modal, [modal] { modal->finish(QStringLiteral("pdf")); });
    column->addWidget(pdf);
    auto *csv = new ChoiceRow(QStringLiteral("table_chart"), QStringLiteral("CSV for accounting"),
                              QStringLiteral("One row per expense: date, payer, category, amount, split share."),
                              content);
    csv->setObjectName(QStringLiteral("exportCsvRow"));
    connect(csv, &QAbstractButton::clicked, modal, [modal] { modal->finish(QStringLiteral("csv")); });
    column->addWidget(csv);
    column->addStretch();
    modal->setContent(content);

    const std::optional<QVariant> choice = co_await modal->run();
    if (!self || !ui::Navigator::isMounted(self) || !choice)
        co_return;
    // Calling a member is fine here: `self` was tested just above and no wait lies between.
    if (choice->toString() == u"csv")
        co_await exportCsv();
    else if (choice->toString() == u"pdf")
        co_await exportPdf();
    // Sent after a failed export as well, since both exports catch their std::exception errors
    // themselves. `self` is tested anew because the export has waited in the meantime.
    if (self)
        Q_EMIT self->exportFinished();
}

// Fetches the finished CSV from the server, writes it to a private temporary file and passes the
// path to the share sheet. Each step that fails throws, so one handler covers them all.
QCoro::Task<> BudgetScreen::exportCsv()
{
    QPointer<BudgetScreen> self(this);
    const TripContext ctx = m_ctx;
    // Taken before the first wait, while the screen is sure to exist, because platform() is a
    // member.
    const engine::ServiceRegistry *services = platform().services;
    try {
        const QByteArray csv = co_await ctx.api().exportExpensesCsv(ctx.tripId());
        if (!self)
            co_return;
        // A missing registry and a missing service both end as null and lead to the same message.
        // The lookup follows the download, so a refusal by the server is the error shown first.
        auto *files = services ? services->find<platform::PrivateTempFiles>() : nullptr;
        auto *shareSheet = services ? services->find<platform::ShareSheet>() : nullptr;
        if (!files || !shareSheet)
            throw ExportStepError(QStringLiteral("sharing files is not available on this device"));
        // The trip id goes into the name: trip 42 gives "expenses-42.csv".
        const platform::TempFileResult written
            = files->writeFile(QStringLiteral("expenses-") + QString::number(ctx.tripId()) + u".csv", csv);
        if (!written.ok())
            throw ExportStepError(written.error);
        platform::ShareRequest request;
        request.subject = QStringLiteral("Expenses — ") + ctx.trip().name();
        request.files = QStringList{written.path};
        const platform::ShareOutcome outcome = co_await shareSheet->share(self, std::move(request));
        // Only Failed is treated as an error; any other status ends the export without a message.
        if (outcome.status == platform::ShareOutcome::Status::Failed)
            throw ExportStepError(outcome.error);
    } catch (const std::exception &failure) {
        // The server's refusal and a step after its answer alike: the export did not happen.
        qCWarning(lcBudget) << "CSV export stopped";
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
    }
}

// Unlike the CSV, the PDF is made here: the server sends the statement as data,
// composeStatementText turns it into text and PdfTextWriter into a document. The share service
// takes the result with a file name, so this method writes no temporary file.
QCoro::Task<> BudgetScreen::exportPdf()
{
    QPointer<BudgetScreen> self(this);
    const TripContext ctx = m_ctx;
    const engine::ServiceRegistry *services = platform().services;
    try {
        const Json statement = co_await ctx.api().exportStatement(ctx.tripId());
        if (!self)
            co_return;
        const platform::PdfTextWriter::Result pdf = platform::PdfTextWriter::write(composeStatementText(statement), 11);
        // A document that could not be written stops the export before the share service is looked
        // up, so the user sees the first cause.
        if (!pdf.ok())
            throw ExportStepError(pdf.error);
        auto *pdfShare = services ? services->find<platform::PdfShare>() : nullptr;
        if (!pdfShare)
            throw ExportStepError(QStringLiteral("sharing PDF documents is not available on this device"));
        // For trip 42 this is "expense-statement-42.pdf", a different stem from the CSV's, so the
        // two exports are easy to tell apart.
        const QString fileName = QStringLiteral("expense-statement-") + QString::number(ctx.tripId()) + u".pdf";
        const platform::ShareOutcome outcome = co_await pdfShare->sharePdf(self, pdf.pdf, fileName);
        if (outcome.status == platform::ShareOutcome::Status::Failed)
            throw ExportStepError(outcome.error);
    } catch (const std::exception &failure) {
        // The log names only the kind of export; the failure's own text goes to the user through
        // showError.
        qCWarning(lcBudget) << "PDF export stopped";
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
    }
}
