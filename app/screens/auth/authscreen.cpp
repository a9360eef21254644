/*
 * Lays out the widgets of two forms, entry and password recovery, in a single column once, and
 * from then on only shows, hides and relabels them. The handlers change m_mode, m_recovery,
 * m_tokenOpen or m_resetMessage and then call updateView(), which derives the whole view from
 * those fields. The three coroutines share one pattern and one flag: leave if m_busy, check the
 * typed texts, turn busy, await the session, show a failure, turn idle. After the wait they reach
 * the screen only through a QPointer, since it may be gone by then.
 */
#include "app/screens/auth/authscreen.h"

#include "app/screens/common/messages.h"
#include "app/screens/shared/plainlabel.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/busybutton.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/textfield.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The label inside takes the card's name with "Text" added, so claimCard holds claimCardText. The
// card has no parent here; the caller hands it to the column.
ui::Card *noteCard(const QString &text, const QString &objectName)
{
    auto *card = new ui::Card;
    card->setObjectName(objectName);
    card->addWidget(plainLabel(text, objectName + QStringLiteral("Text")));
    return card;
}

} // namespace

// The order of the calls on the column is the order on screen, with the entry form's widgets above
// those used for recovery.
AuthScreen::AuthScreen(Session &session, QWidget *parent) : ui::Page(parent), m_session(session)
{
    setObjectName(QStringLiteral("AuthScreen"));
    setTitleBarVisible(false);

    auto *column = new ui::ScrollColumn;
    column->setMaximumContentWidth(440);
    column->setPadding(24);
    column->setSpacing(12);

    auto *plane = new QLabel;
    plane->setPixmap(ui::iconPixmap(QStringLiteral("flight_takeoff"), 56, QColor::fromRgba(theme::primary),
                                    devicePixelRatioF()));
    plane->setAlignment(Qt::AlignCenter);
    column->addSpacing(24);
    column->addWidget(plane);
    auto *name = plainLabel(QStringLiteral("Roamwell"), QStringLiteral("productName"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 800;"));
    column->addWidget(name);
    // Made empty; updateView() gives it the line for the current mode or for recovery.
    m_subtitle = plainLabel(QString(), QStringLiteral("subtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setProperty("role", QStringLiteral("secondary"));
    m_subtitle->setStyleSheet(QStringLiteral("font-size: 18px;"));
    column->addWidget(m_subtitle);
    column->addSpacing(12);

    m_modes = new ui::SegmentedControl;
    m_modes->setObjectName(QStringLiteral("modeControl"));
    // The segments are added in the order of the enum, so place and value agree: 0 for sign in, 1
    // for claim, 2 for sign up. The handler casts the number back to AuthMode and updateView()
    // passes the mode as an index, so the enum and these calls have to change together.
    m_modes->addSegment(QStringLiteral("Sign in"), int(AuthMode::signIn));
    m_modes->addSegment(QStringLiteral("Claim"), int(AuthMode::claim));
    m_modes->addSegment(QStringLiteral("Sign up"), int(AuthMode::signUp));
    connect(m_modes, &ui::SegmentedControl::activated, this,
            [this](int index) { setMode(AuthMode(index)); });
    column->addWidget(m_modes);

    m_claimCard = noteCard(QStringLiteral("First time? If your account was set up for you, choose Claim, enter "
                                          "the email it was created with, pick a name and a password — that "
                                          "claims it as yours."),
                           QStringLiteral("claimCard"));
    column->addWidget(m_claimCard);
    m_recoveryCard = noteCard(QStringLiteral("Enter the email for your account. If that account exists, we will "
                                             "email a one-time reset link that works for one hour."),
                              QStringLiteral("recoveryCard"));
    column->addWidget(m_recoveryCard);

    // Serves both forms and is never hidden: submit() and sendResetLink() read the same field, so
    // an address typed for signing in is still there when the user turns to recovery.
    m_email = new ui::TextField(QStringLiteral("Email"));
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setLeadingIcon(QStringLiteral("mail"));
    m_email->setInputHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(m_email);

    m_name = new ui::TextField(QStringLiteral("Your name"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setLeadingIcon(QStringLiteral("person"));
    column->addWidget(m_name);

    m_password = new ui::TextField(QStringLiteral("Password"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setLeadingIcon(QStringLiteral("lock"));
    m_password->setObscured(true);
    // The returned task is dropped here and in the other handlers. A QCoro task starts at once and
    // runs on without its handle, but nobody sees an exception that leaves it, so each coroutine
    // catches failures itself.
    connect(m_password, &ui::TextField::submitted, this, [this] { submit(); });
    column->addWidget(m_password);

    m_submit = new ui::BusyButton(QStringLiteral("Sign in"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_submit);

    m_forgot = ui::textButton(QStringLiteral("Forgot password?"));
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    connect(m_forgot, &QPushButton::clicked, this, [this] { setRecovery(true); });
    column->addWidget(m_forgot, Qt::AlignHCenter);

    m_switchMode = ui::textButton(QString());
    m_switchMode->setObjectName(QStringLiteral("switchModeButton"));
    // From claim this goes to sign in; from either of the other modes, sign up included, it goes
    // to claim. The label set in updateView() follows the same split.
    connect(m_switchMode, &QPushButton::clicked, this,
            [this] { setMode(m_mode == AuthMode::claim ? AuthMode::signIn : AuthMode::claim); });
    column->addWidget(m_switchMode, Qt::AlignHCenter);

    m_sendReset = new ui::BusyButton(QStringLiteral("Send reset link"));
    m_sendReset->setObjectName(QStringLiteral("sendResetButton"));
    connect(m_sendReset, &QPushButton::clicked, this, [this] { sendResetLink(); });
    column->addWidget(m_sendReset);

    m_resetMessageCard = new ui::Card;
    m_resetMessageCard->setObjectName(QStringLiteral("resetMessageCard"));
    m_resetMessageCard->setColor(QColor::fromRgba(theme::border));
    m_resetMessageText = plainLabel(QString(), QStringLiteral("resetMessage"));
    m_resetMessageCard->addWidget(m_resetMessageText);
    column->addWidget(m_resetMessageCard);

    m_haveToken = ui::textButton(QStringLiteral("Have a reset token?"));
    m_haveToken->setObjectName(QStringLiteral("haveTokenButton"));
    // Only the token part of recovery opens and closes. setRecovery() leaves m_tokenOpen alone, so
    // the part is found as it was left when the user comes back to recovery.
    connect(m_haveToken, &QPushButton::clicked, this, [this] {
        m_tokenOpen = !m_tokenOpen;
        updateView();
    });
    column->addWidget(m_haveToken, Qt::AlignHCenter);

    m_resetToken = new ui::TextField(QStringLiteral("Reset token"));
    m_resetToken->setObjectName(QStringLiteral("resetTokenField"));
    m_resetToken->setLeadingIcon(QStringLiteral("key"));
    m_resetToken->setInputHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(m_resetToken);

    m_newPassword = new ui::TextField(QStringLiteral("New password"));
    m_newPassword->setObjectName(QStringLiteral("newPasswordField"));
    m_newPassword->setLeadingIcon(QStringLiteral("lock"));
    m_newPassword->setObscured(true);
    column->addWidget(m_newPassword);
    // One password text serves both forms: what is typed in one shows in the other.
    connect(m_password, &ui::TextField::textChanged, this, [this](const QString &text) {
        // The comparison ends the echo between the two fields. Typing "a" in one sets the other,
        // whose own handler then finds both texts equal and does nothing.
        if (m_newPassword->text() != text)
            m_newPassword->setText(text);
    });
    connect(m_newPassword, &ui::TextField::textChanged, this, [this](const QString &text) {
        if (m_password->text() != text)
            m_password->setText(text);
    });

    m_confirm = new ui::TextField(QStringLiteral("Confirm new password"));
    m_confirm->setObjectName(QStringLiteral("confirmPasswordField"));
    m_confirm->setLeadingIcon(QStringLiteral("lock_outline"));
    m_confirm->setObscured(true);
    // Within the token form, only this last field submits on Enter; the token and new password
    // fields have no such connection.
    connect(m_confirm, &ui::TextField::submitted, this, [this] { resetPassword(); });
    column->addWidget(m_confirm);

    m_resetButton = new ui::BusyButton(QStringLiteral("Reset password"));
    m_resetButton->setObjectName(QStringLiteral("resetPasswordButton"));
    // setBusy() marks this button together with the send button, and both are visible while the
    // token form is open. This one is told to show no spinner.
    m_resetButton->setShowsSpinner(false);
    connect(m_resetButton, &QPushButton::clicked, this, [this] { resetPassword(); });
    column->addWidget(m_resetButton);

    m_back = ui::textButton(QStringLiteral("Back to sign in"));
    m_back->setObjectName(QStringLiteral("backToSignInButton"));
    connect(m_back, &QPushButton::clicked, this, [this] { setRecovery(false); });
    column->addWidget(m_back, Qt::AlignHCenter);

    column->addStretch();
    setBody(column);
    // Has to come last, because updateView() uses the widget pointers without checking them and
    // they are null until made above.
    updateView();
}

// Typed texts are kept, so an email and password entered in one mode carry over to the next.
void AuthScreen::setMode(AuthMode mode)
{
    m_mode = mode;
    updateView();
}

// The message is dropped in both directions, so an earlier answer does not greet the user on the
// next visit. The mode needs no reset: recovery is entered by a button shown only in sign-in mode,
// and the mode controls are hidden during it, so going back lands on sign in.
void AuthScreen::setRecovery(bool recovery)
{
    m_recovery = recovery;
    m_resetMessage.reset();
    updateView();
}

// One flag covers all three requests, so a running one keeps the others from starting, whichever
// button or Enter key asks for them.
void AuthScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setBusy(busy);
    m_sendReset->setBusy(busy);
    m_resetButton->setBusy(busy);
}

// Can be called at any time and as often as needed, as it reads the state and changes none of it.
// A new state field that affects the view belongs here, and whoever changes it must call this
// afterwards.
void AuthScreen::updateView()
{
    const bool claimMode = m_mode == AuthMode::claim;
    const bool signInMode = m_mode == AuthMode::signIn;
    if (m_recovery) {
        m_subtitle->setText(QStringLiteral("Reset your password"));
    } else {
        m_subtitle->setText(signInMode ? QStringLiteral("Welcome back")
                            : claimMode ? QStringLiteral("Claim your account")
                                        : QStringLiteral("Create your account"));
    }
    // Brings the control along when the mode was changed by the text button below the form instead
    // of by the control.
    m_modes->setCurrentIndex(int(m_mode));

    const bool form = !m_recovery;
    m_modes->setVisible(form);
    m_claimCard->setVisible(form && claimMode);
    // Shown in exactly the two modes in which submit() insists on a name.
    m_name->setVisible(form && !signInMode);
    m_password->setVisible(form);
    m_submit->setVisible(form);
    // While a request runs, the button keeps the label it had when the request began.
    if (!m_submit->isBusy()) {
        m_submit->setText(signInMode ? QStringLiteral("Sign in")
                          : claimMode ? QStringLiteral("Claim account")
                                      : QStringLiteral("Sign up"));
    }
    m_forgot->setVisible(form && signInMode);
    m_switchMode->setVisible(form);
    m_switchMode->setText(claimMode ? QStringLiteral("Already claimed? Sign in")
                                    : QStringLiteral("First time? Claim your account"));

    m_recoveryCard->setVisible(m_recovery);
    m_sendReset->setVisible(m_recovery);
    m_resetMessageText->setText(m_resetMessage.value_or(QString()));
    // Having a message is not enough: the answer may arrive after the user has gone back to the
    // entry form. It then stays hidden, and the next setRecovery() clears it.
    m_resetMessageCard->setVisible(m_recovery && m_resetMessage.has_value());
    m_haveToken->setVisible(m_recovery);
    const bool tokenForm = m_recovery && m_tokenOpen;
    m_resetToken->setVisible(tokenForm);
    m_newPassword->setVisible(tokenForm);
    m_confirm->setVisible(tokenForm);
    m_resetButton->setVisible(tokenForm);
    m_back->setVisible(m_recovery);
}

// All checks come before setBusy(true), so an early return has nothing to undo. A failure leaves
// the fields as typed for another try.
QCoro::Task<> AuthScreen::submit()
{
    // Enter in the password field must not start a second request while one runs.
    if (m_busy)
        co_return;
    // Email and name lose surrounding spaces, the password does not: spaces there are part of it.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    if (email.isEmpty() || password.isEmpty()) {
        showError(this, QStringLiteral("Enter your email and a password."));
        co_return;
    }
    const QString name = m_name->text().trimmed();
    // A name left over from another mode is neither checked nor sent when signing in.
    if (m_mode != AuthMode::signIn && name.isEmpty()) {
        showError(this, QStringLiteral("Enter your name."));
        co_return;
    }
    setBusy(true);
    // The screen can be replaced and deleted during the wait. The coroutine's locals live in its
    // own frame and stay valid, but members may be touched afterwards only once self is known to
    // be set.
    QPointer<AuthScreen> self(this);
    Session &session = m_session;
    const AuthMode mode = m_mode;
    try {
        switch (mode) {
        case AuthMode::signUp:
            co_await session.signUp(email, name, password);
            break;
        case AuthMode::claim:
            co_await session.claim(email, name, password);
            break;
        case AuthMode::signIn:
            co_await session.signIn(email, password);
            break;
        }
    } catch (const std::exception &failure) {
        // With the screen gone there is nowhere to show the failure, so it is dropped.
        if (self)
            showError(self, failure);
    }
    // Reached after success and failure alike, so the form never stays locked by a refused
    // request.
    if (self)
        self->setBusy(false);
}

QCoro::Task<> AuthScreen::sendResetLink()
{
    if (m_busy)
        co_return;
    const QString email = m_email->text().trimmed();
    if (email.isEmpty()) {
        showError(this, QStringLiteral("Enter your account email."));
        co_return;
    }
    setBusy(true);
    // Cleared before the request, so that if this one fails, the answer to an earlier one is not
    // left standing beside the error.
    m_resetMessage.reset();
    updateView();
    QPointer<AuthScreen> self(this);
    try {
        const QString message = co_await m_session.forgotPassword(email);
        if (self) {
            // The session's own text is shown unchanged, and the screen stays in recovery so that
            // a token can be entered next.
            self->m_resetMessage = message;
            self->updateView();
        }
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
    }
    if (self)
        self->setBusy(false);
}

// Works from the token and the new password alone; the email field is not read. The checks run in
// order and the first that fails is the only one reported.
QCoro::Task<> AuthScreen::resetPassword()
{
    if (m_busy)
        co_return;
    const QString token = m_resetToken->text().trimmed();
    if (token.isEmpty()) {
        showError(this, QStringLiteral("Paste the reset token from your email link."));
        co_return;
    }
    const QString password = m_newPassword->text();
    // Seven is refused and eight passes. The text is not trimmed, so spaces count towards the
    // length.
    if (password.size() < 8) {
        showError(this, QStringLiteral("New password must be at least 8 characters."));
        co_return;
    }
    // The confirm field takes no part in the mirroring of the other two password fields, so it is
    // a separate second entry.
    if (password != m_confirm->text()) {
        showError(this, QStringLiteral("The new passwords do not match."));
        co_return;
    }
    setBusy(true);
    QPointer<AuthScreen> self(this);
    Session &session = m_session;
    try {
        co_await session.resetPassword(token, password);
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
    }
    if (self)
        self->setBusy(false);
}
