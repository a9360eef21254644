#include "app/wayvaultapp.h"

#include "app/screens/auth/authscreen.h"
#include "app/screens/tripshome/tripshomescreen.h"
#include "app/screens/common/messages.h"
#include "app/session.h"
#include "platform/ui/firstpaint.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spinner.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcRoot, "roamwell.root")

namespace {

QWidget *spinnerPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("startupSpinner"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new ui::Spinner, 0, Qt::AlignCenter);
    return page;
}

QCoro::Task<> runRestore(Session &session)
{
    try {
        co_await session.restore();
    } catch (const std::exception &failure) {
        // Restoring never shows an error; the home has already moved on.
        qCWarning(lcRoot) << "restoring the sign-in failed:" << failure.what();
    }
}

} // namespace

WayvaultApp::WayvaultApp(std::unique_ptr<Session> session, QWidget *parent)
    : QWidget(parent), m_session(std::move(session))
{
    setObjectName(QStringLiteral("WayvaultApp"));
    setWindowTitle(QStringLiteral("Roamwell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new ui::Navigator(this);
    layout->addWidget(m_navigator);

    m_navigator->setHome(spinnerPage());
    connect(m_session.get(), &Session::changed, this, &WayvaultApp::applyHomeRule);
    connect(m_session.get(), &Session::tokenKeptForThisRunOnly, this, [this] {
        showInfo(m_navigator->currentPage(),
                 QStringLiteral("No keyring is available, so your sign-in is kept only until Roamwell closes."));
    });
    applyHomeRule();
    // Restoring reads the keyring over D-Bus, which can take longer than everything else
    // start-up does: it waits until the spinner is on the screen.
    ui::afterFirstPaint(m_navigator->home(), [this] {
        if (qEnvironmentVariableIntValue("ROAMWELL_EXIT_AFTER_FIRST_FRAME") == 1) {
            // For measuring start-up as a whole process (bench/startup).
            QCoreApplication::exit(0);
            return;
        }
        runRestore(*m_session);
    });
}

WayvaultApp::~WayvaultApp()
{
    // The pages hold references to the session: close them before it goes.
    delete m_navigator;
}

void WayvaultApp::applyHomeRule()
{
    const Home wanted = m_session->restoring() ? Home::Spinner
                        : !m_session->api().hasToken() ? Home::SignIn
                                                       : Home::Trips;
    // The same kind of home keeps its page (and what the user typed into it).
    if (wanted == m_home && m_navigator->home())
        return;
    m_home = wanted;
    qCDebug(lcRoot) << "home:" << (wanted == Home::Spinner ? "spinner" : wanted == Home::SignIn ? "sign-in" : "trips");
    switch (wanted) {
    case Home::Spinner:
        m_navigator->setHome(spinnerPage());
        break;
    case Home::SignIn:
        m_navigator->setHome(new AuthScreen(*m_session));
        break;
    case Home::Trips:
        m_navigator->setHome(new TripsHomeScreen(*m_session));
        break;
    }
}
