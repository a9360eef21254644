#pragma once

#include "app/core/json.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class Session;
namespace ui {
class LoadSwitch;
class SwitchRow;
class TextField;
}

// The signed-in user's profile, push-notification switches, a placeholder device registration,
// the password change and signing out.
class AccountScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit AccountScreen(Session &session, QWidget *parent = nullptr);

    // The notification classes, in the order of the switches and of the body sent.
    static const QList<std::pair<const char *, QString>> &preferenceTable();

    bool preference(const QString &key) const;

private:
    QCoro::Task<> load();
    QCoro::Task<> savePref(QString key, bool value);
    QCoro::Task<> registerDevice();
    QCoro::Task<> changePassword();
    QCoro::Task<> signOut();

    void applyPreferences(const Json &reply);
    void showProfile();
    void showSwitch(const QString &key);
    void setRegistered();

    Session &m_session;
    std::optional<Json> m_account;
    QList<std::pair<QString, bool>> m_prefs;
    bool m_registered = false;

    ui::LoadSwitch *m_loader = nullptr;
    QLabel *m_profileTitle = nullptr;
    QLabel *m_profileSubtitle = nullptr;
    QList<ui::SwitchRow *> m_switches;
    QPushButton *m_register = nullptr;
    ui::TextField *m_current = nullptr;
    ui::TextField *m_new = nullptr;
    ui::TextField *m_confirm = nullptr;
};
