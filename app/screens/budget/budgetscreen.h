#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class BudgetModel;
class QListView;

namespace engine {
struct AppContext;
}

// The trip's budget: the total, the budget, what each payer paid, the even share, and the
// expenses by category, with the expense editor and the expense exports. Every figure comes
// from the trip graph afresh whenever the hub loads it again.
class BudgetScreen final : public ui::Page
{
    Q_OBJECT

public:
    explicit BudgetScreen(const TripContext &ctx, QWidget *parent = nullptr);

    BudgetModel *model() const { return m_model; }
    QListView *list() const { return m_list; }

    // The tap on an expense row.
    QCoro::Task<> editExpense(Json expense);
    // The expense editor for a new expense or an existing one; completes when the sheet has
    // closed and whatever it saved or deleted has been sent and the trip reloaded.
    QCoro::Task<> expenseSheet(std::optional<Json> existing = std::nullopt);
    // The export choice and the chosen export.
    QCoro::Task<> exportSheet();

Q_SIGNALS:
    // An export ended: shared, cancelled, or stopped by a failure (tests wait for it).
    void exportFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *makeSummary();
    const engine::AppContext &platform() const;
    QCoro::Task<> exportCsv();
    QCoro::Task<> exportPdf();

    TripContext m_ctx;
    BudgetModel *m_model = nullptr;
    QListView *m_list = nullptr;
};
