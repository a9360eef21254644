#pragma once

#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class Session;
namespace ui {
class BusyButton;
class Card;
class SegmentedControl;
class TextField;
}

// How a signed-out user gets in.
enum class AuthMode { signIn, claim, signUp };

// The whole-window screen of a signed-out user: sign in, claim a prepared account, sign up, or
// recover a password. It never navigates: a successful flow ends in the session, and the root
// then replaces this screen.
class AuthScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit AuthScreen(Session &session, QWidget *parent = nullptr);

    AuthMode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    bool isRecovery() const { return m_recovery; }

private:
    void setMode(AuthMode mode);
    void setRecovery(bool recovery);
    void setBusy(bool busy);
    void updateView();

    QCoro::Task<> submit();
    QCoro::Task<> sendResetLink();
    QCoro::Task<> resetPassword();

    Session &m_session;
    AuthMode m_mode = AuthMode::signIn;
    bool m_busy = false;
    bool m_recovery = false;
    bool m_tokenOpen = false;
    std::optional<QString> m_resetMessage;

    QLabel *m_subtitle = nullptr;
    ui::SegmentedControl *m_modes = nullptr;
    ui::Card *m_claimCard = nullptr;
    ui::Card *m_recoveryCard = nullptr;
    ui::TextField *m_email = nullptr;
    ui::TextField *m_name = nullptr;
    ui::TextField *m_password = nullptr;
    ui::BusyButton *m_submit = nullptr;
    QPushButton *m_forgot = nullptr;
    QPushButton *m_switchMode = nullptr;
    ui::BusyButton *m_sendReset = nullptr;
    ui::Card *m_resetMessageCard = nullptr;
    QLabel *m_resetMessageText = nullptr;
    QPushButton *m_haveToken = nullptr;
    ui::TextField *m_resetToken = nullptr;
    ui::TextField *m_newPassword = nullptr;
    ui::TextField *m_confirm = nullptr;
    ui::BusyButton *m_resetButton = nullptr;
    QPushButton *m_back = nullptr;
};
