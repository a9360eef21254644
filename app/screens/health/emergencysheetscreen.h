#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace ui {
class LoadSwitch;
}
class QAction;

// One trip member's emergency sheet as the server gives it to the viewer, with the member's
// insurance card photo when one is stored.
class EmergencySheetScreen final : public ui::Page
{
    Q_OBJECT
public:
    EmergencySheetScreen(const TripContext &context, qint64 userId, const QString &name, QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> share();

private:
    QCoro::Task<> viewInsuranceCard();
    void redraw();

    TripContext m_ctx;
    qint64 m_userId;
    QString m_name;
    std::optional<Json> m_sheet;
    std::optional<QString> m_error;
    bool m_loading = true;
    ui::LoadSwitch *m_loader = nullptr;
    QAction *m_share = nullptr;
};
