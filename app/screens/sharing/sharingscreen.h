#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;
namespace ui {
class Card;
class LoadSwitch;
class SwitchRow;
class TextField;
}

// The signed-in member's per-trip switches of what the other members see of their entries,
// with an invitation form and the trip's members.
class SharingScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit SharingScreen(const TripContext &context, QWidget *parent = nullptr);

    // The switch state of a section as shown (its default while the map holds no entry).
    bool isShared(const QString &section) const;

private:
    QCoro::Task<> load();
    QCoro::Task<> toggle(QString section, bool value);
    QCoro::Task<> invite();

    void redraw();
    void redrawSwitch(const QString &section);
    void redrawMembers();

    TripContext m_ctx;
    QMap<QString, bool> m_switches;
    std::vector<Json> m_members;
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_role = QStringLiteral("contributor");

    ui::LoadSwitch *m_loader = nullptr;
    ui::Card *m_errorCard = nullptr;
    QLabel *m_errorText = nullptr;
    QMap<QString, ui::SwitchRow *> m_rows;
    ui::TextField *m_email = nullptr;
    QComboBox *m_roleBox = nullptr;
    ui::Card *m_noMembers = nullptr;
    ui::Card *m_membersCard = nullptr;
};
