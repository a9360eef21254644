/*
 * Builds the account page and runs its requests: profile, notification switches, device
 * registration, password change and sign-out. The constructor lays out the widgets with default
 * values and then starts load(), which overwrites them from the account reply. m_prefs holds the
 * state of the switches; savePref changes it first and showSwitch copies it to the rows. The
 * requests are coroutines that can outlive the page, so each holds a QPointer and tests it after
 * waiting before touching a member.
 */
#include "app/screens/account/accountscreen.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/screens/shared/plainlabel.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The found preferences: "notification_preferences", else "notificationPreferences", else the
// "user" map's "notification_preferences"; a null entry counts as missing.
const Json *findPreferences(const Json &reply)
{
    // The returned pointer refers into the given map, so it is valid only while the reply stays
    // alive and unmoved.
    auto entry = [](const Json &map, const char *key) -> const Json * {
        if (!map.is_object())
            return nullptr;
        const auto it = map.find(key);
        return it == map.end() || it->is_null() ? nullptr : &*it;
    };
    // The first entry that is not null wins whatever its type. If it is not an object,
    // applyPreferences ignores it and the later places are not tried.
    if (const Json *found = entry(reply, "notification_preferences"))
        return found;
    if (const Json *found = entry(reply, "notificationPreferences"))
        return found;
    const Json *user = entry(reply, "user");
    if (user && user->is_object())
        return entry(*user, "notification_preferences");
    return nullptr;
}

} // namespace

// Each key serves as the field name in requests and replies, as the key in m_prefs and as the
// suffix of the row's object name, so changing one changes what is sent. The order here is the
// order of the rows.
const QList<std::pair<const char *, QString>> &AccountScreen::preferenceTable()
{
    static const QList<std::pair<const char *, QString>> table = {
        {"group_invites", QStringLiteral("Group invites")},
        {"shared_content_changes", QStringLiteral("Shared content changes")},
        {"expenses", QStringLiteral("Expenses added")},
        {"share_toggles", QStringLiteral("Sharing switched on/off")},
        {"trip_date_changes", QStringLiteral("Trip date changes")},
        {"flight_changes", QStringLiteral("Flight changes")},
    };
    return table;
}

AccountScreen::AccountScreen(Session &session, QWidget *parent) : ui::Page(parent), m_session(session)
{
    setObjectName(QStringLiteral("AccountScreen"));
    setTitle(QStringLiteral("Account"));
    // Every class starts as on, and stays so when the reply lacks its key or the load fails.
    for (const auto &[key, label] : preferenceTable())
        m_prefs.append({QString::fromLatin1(key), true});

    auto *column = new ui::ScrollColumn;
    column->setSpacing(12);

    // Profile.
    auto *profile = new ui::Card;
    profile->setObjectName(QStringLiteral("profileCard"));
    auto *profileRow = new QHBoxLayout;
    profileRow->setSpacing(16);
    auto *avatar = new QLabel;
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(ui::iconPixmap(QStringLiteral("person"), 28, Qt::white, devicePixelRatioF()));
    // The radius of 24 is half of the 48 pixel side, which makes the square label a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;")
                              .arg(QColor::fromRgba(theme::primary).name()));
    profileRow->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_profileTitle = plainLabel(QString(), QStringLiteral("profileTitle"));
    m_profileTitle->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    m_profileSubtitle = plainLabel(QString(), QStringLiteral("profileSubtitle"), "secondary");
    names->addWidget(m_profileTitle);
    names->addWidget(m_profileSubtitle);
    profileRow->addLayout(names, 1);
    profile->column()->addLayout(profileRow);
    column->addWidget(profile);

    // Notifications.
    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Notifications"), QStringLiteral("notificationsHeading"), "heading"));
    column->addWidget(plainLabel(QStringLiteral("A switch per event class. Off means no pushes for that class on "
                                                "any of your devices."),
                                 QStringLiteral("notificationsNote"), "secondary"));
    auto *switches = new ui::Card;
    switches->setObjectName(QStringLiteral("notificationsCard"));
    switches->column()->setSpacing(0);
    for (const auto &[key, label] : preferenceTable()) {
        auto *row = new ui::SwitchRow(label);
        const QString name = QString::fromLatin1(key);
        // showSwitch finds the row by this name, so the prefix must be the same in both places.
        row->setObjectName(QStringLiteral("pref_") + name);
        row->switchButton()->setControlled(true);
        // The handler gets the wanted state and passes it to savePref, which updates m_prefs and
        // then the row. The key is captured by value because the loop variable is gone when the
        // signal arrives.
        connect(row->switchButton(), &ui::Switch::changeRequested, this,
                [this, name](bool wanted) { savePref(name, wanted); });
        switches->addWidget(row);
        m_switches.append(row);
    }
    column->addWidget(switches);

    // This device.
    auto *device = new ui::Card;
    device->setObjectName(QStringLiteral("deviceCard"));
    auto *deviceTitle = plainLabel(QStringLiteral("This device"), QStringLiteral("deviceTitle"));
    deviceTitle->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    device->addWidget(deviceTitle);
    device->addWidget(plainLabel(QStringLiteral("Push registration is a STUB in this build: it stores a placeholder "
                                                "token with the backend. Real APNs delivery is a later gate."),
                                 QStringLiteral("deviceNote"), "secondary"));
    m_register = ui::outlinedButton(QStringLiteral("Register this device (stub)"));
    m_register->setObjectName(QStringLiteral("registerButton"));
    m_register->setIcon(ui::icon(QStringLiteral("notifications"), QColor::fromRgba(theme::primary)));
    connect(m_register, &QPushButton::clicked, this, [this] { registerDevice(); });
    device->addWidget(m_register);
    column->addWidget(device);

    // Change password.
    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Change password"), QStringLiteral("passwordHeading"), "heading"));
    auto *password = new ui::Card;
    password->setObjectName(QStringLiteral("passwordCard"));
    password->column()->setSpacing(12);
    m_current = new ui::TextField(QStringLiteral("Current password"));
    m_current->setObjectName(QStringLiteral("currentPasswordField"));
    m_new = new ui::TextField(QStringLiteral("New password"));
    m_new->setObjectName(QStringLiteral("newPasswordField"));
    m_confirm = new ui::TextField(QStringLiteral("Confirm new password"));
    m_confirm->setObjectName(QStringLiteral("confirmPasswordField"));
    for (auto *field : {m_current, m_new, m_confirm}) {
        field->setObscured(true);
        password->addWidget(field);
    }
    auto *change = ui::filledButton(QStringLiteral("Change password"));
    change->setObjectName(QStringLiteral("changePasswordButton"));
    connect(change, &QPushButton::clicked, this, [this] { changePassword(); });
    password->addWidget(change);
    column->addWidget(password);

    // Sign out.
    column->addSpacing(8);
    auto *signOutButton = ui::outlinedButton(QStringLiteral("Sign out"));
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setProperty("tone", QStringLiteral("danger"));
    signOutButton->setIcon(ui::icon(QStringLiteral("logout"), QColor::fromRgba(theme::danger)));
    signOutButton->setMinimumHeight(52);
    connect(signOutButton, &QPushButton::clicked, this, [this] { signOut(); });
    column->addWidget(signOutButton);
    column->addStretch();

    m_loader = new ui::LoadSwitch(column);
    setBody(m_loader);
    // With no account loaded yet, this fills the labels from the session's user, so they are not
    // blank while the request runs.
    showProfile();
    for (const auto &[key, on] : std::as_const(m_prefs))
        showSwitch(key);
    // Must come last: a QCoro task starts running at once, and load() uses the labels, the rows
    // and m_loader when it finishes. The returned task is dropped and the coroutine carries on by
    // itself.
    load();
}

// An unknown key reads as on, in line with the defaults.
bool AccountScreen::preference(const QString &key) const
{
    for (const auto &[k, on] : m_prefs) {
        if (k == key)
            return on;
    }
    return true;
}

QCoro::Task<> AccountScreen::load()
{
    QPointer<AccountScreen> self(this);
    try {
        Json reply = co_await m_session.api().account();
        // The page may have been destroyed during the wait, in which case even reading a member
        // would be invalid.
        if (!self)
            co_return;
        // Has to run before the move, which would leave the reply without its content.
        applyPreferences(reply);
        m_account = std::move(reply);
    } catch (const std::exception &) {
        // A failed load is silent: the profile falls back to the session's user and the
        // switches keep their defaults.
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the content is shown even when the account could
    // not be read.
    showProfile();
    for (const auto &[key, on] : std::as_const(m_prefs))
        showSwitch(key);
    m_loader->showContent();
}

// Overwrites only the keys already in m_prefs and ignores others in the reply. A boolean is taken
// as it is and a number is on unless zero, so 1 is on and 0 is off; text such as "false" leaves
// the current value.
void AccountScreen::applyPreferences(const Json &reply)
{
    const Json *found = findPreferences(reply);
    if (!found || !found->is_object())
        return;
    for (auto &[key, on] : m_prefs) {
        const auto it = found->find(key.toStdString());
        if (it == found->end())
            continue;
        if (it->is_boolean())
            on = it->get<bool>();
        else if (it->is_number())
            on = it->get<double>() != 0.0;
    }
}

void AccountScreen::showProfile()
{
    Json record = Json::object();
    if (m_account) {
        const auto user = m_account->find("user");
        // The fields may sit under "user" or at the top level of the reply. Before a load, or
        // after a failed one, the record stays an empty object and the session's user supplies the
        // values.
        record = user != m_account->end() && user->is_object() ? Json(*user) : *m_account;
    }
    const auto &user = m_session.user();
    QString title = pickStr(record, {"display_name", "displayName"})
                        .value_or(user ? user->displayName : QString());
    // Covers both a missing user and a user whose display name is empty.
    if (title.isEmpty())
        title = QStringLiteral("My profile");
    const QString subtitle = pickStr(record, {"email"}).value_or(user ? user->email : QString());
    m_profileTitle->setText(title);
    m_profileSubtitle->setText(subtitle);
    // Hiding the empty label keeps it from taking up a line under the title.
    m_profileSubtitle->setVisible(!subtitle.isEmpty());
}

void AccountScreen::showSwitch(const QString &key)
{
    for (auto *row : std::as_const(m_switches)) {
        if (row->objectName() == QStringLiteral("pref_") + key)
            row->setChecked(preference(key));
    }
}

// Shows the new state before the server confirms it and takes it back on failure. The key is taken
// by value because it is needed after the wait.
QCoro::Task<> AccountScreen::savePref(QString key, bool value)
{
    for (auto &[k, on] : m_prefs) {
        if (k == key)
            on = value;
    }
    showSwitch(key);
    // The request carries all the preferences, not just the changed one, so the values in m_prefs
    // for the other classes are sent along with it.
    Json body = Json::object();
    for (const auto &[k, on] : std::as_const(m_prefs))
        body[k.toStdString()] = on;
    QPointer<AccountScreen> self(this);
    try {
        co_await m_session.api().saveNotificationPrefs(std::move(body));
    } catch (const std::exception &failure) {
        // With the page destroyed or no longer in a navigator, there is no switch to restore and
        // no place for the message.
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        for (auto &[k, on] : m_prefs) {
            // A request comes from flipping a switch, so the earlier state is taken to be the
            // opposite of the requested one.
            if (k == key)
                on = !value;
        }
        showSwitch(key);
        showError(this, failure);
    }
}

QCoro::Task<> AccountScreen::registerDevice()
{
    QPointer<AccountScreen> self(this);
    try {
        co_await m_session.api().registerDevice(QStringLiteral("This Mac (stub)"));
        // The success message is limited to a mounted page, while the failure branch asks only
        // that the page still exists.
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        setRegistered();
        showInfo(this, QStringLiteral("Placeholder device registered. Real push arrives with the APNs gate — "
                                      "nothing will actually be pushed to this token."));
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
    }
}

void AccountScreen::setRegistered()
{
    m_registered = true;
    m_register->setText(QStringLiteral("Placeholder registered"));
    m_register->setIcon(ui::icon(QStringLiteral("check")));
    // The disabled button keeps this page from registering the device a second time; after a
    // failure it stays enabled for another try.
    m_register->setEnabled(false);
}

// The texts are copied before the request, so later edits in the fields do not affect it. The
// current password is not checked here, and an empty one is sent as it is.
QCoro::Task<> AccountScreen::changePassword()
{
    const QString current = m_current->text();
    const QString next = m_new->text();
    // Two empty fields would match each other, so emptiness is tested separately; it gives the
    // same message as a mismatch.
    if (next.isEmpty() || next != m_confirm->text()) {
        showError(this, QStringLiteral("New password and confirmation do not match."));
        co_return;
    }
    QPointer<AccountScreen> self(this);
    try {
        co_await m_session.api().changePassword(current, next);
        if (!self)
            co_return;
        // Fields are cleared only on success. After a failure the entries stay, and the user can
        // correct one without retyping the others.
        m_current->setText(QString());
        m_new->setText(QString());
        m_confirm->setText(QString());
        showInfo(this, QStringLiteral("Password changed. Your other sessions were signed out."));
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
    }
}

QCoro::Task<> AccountScreen::signOut()
{
    QPointer<AccountScreen> self(this);
    try {
        co_await m_session.signOut();
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
        // A failed sign-out leaves the user on this page with the error shown.
        co_return;
    }
    // Session changes may already have taken the page away during the wait, and then there is
    // nothing left to pop.
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // Goes back to the navigator's first page, closing this one and any others above it.
    if (auto *nav = ui::Navigator::of(this))
        nav->popToFirst();
}
