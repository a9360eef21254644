#pragma once

#include <QWidget>

#include <memory>

class Session;
namespace ui {
class Navigator;
}

// The root of the UI: owns the one Session, starts restoring the stored sign-in, and keeps the
// navigator's home on the start-up spinner, the sign-in screen or the trips list, switching
// whenever the session notifies. Pages pushed above the home stay until they are closed.
class WayvaultApp final : public QWidget
{
    Q_OBJECT
public:
    enum class Home { Spinner, SignIn, Trips };

    explicit WayvaultApp(std::unique_ptr<Session> session, QWidget *parent = nullptr);
    ~WayvaultApp() override;

    Session &session() const { return *m_session; }
    ui::Navigator *navigator() const { return m_navigator; }
    Home home() const { return m_home; }

private:
    void applyHomeRule();

    std::unique_ptr<Session> m_session;
    ui::Navigator *m_navigator = nullptr;
    Home m_home = Home::Spinner;
};
