/*
 * Builds and runs the page where a member switches on or off what they share with a trip, records
 * invites and sees the member list. The constructor makes the widgets once; after that redraw()
 * and its helpers copy the state (m_switches, m_members, m_loading, m_error) into them. load()
 * fetches the settings and the members and changes that state only when both replies are in or one
 * has failed. toggle() changes the map before its request and takes the change back on failure,
 * while invite() ends by loading again. Each coroutine checks that the page still exists and is
 * mounted before it touches it after a wait.
 */
#include "app/screens/sharing/sharingscreen.h"

#include "app/core/apiclient.h"
#include "app/core/labels.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/sharing/sharingsections.h"
#include "app/screens/trip/graphloader.h"
#include "app/screens/trip/tilescreens.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A member's row: a round avatar, the name (or address), the address and the role chip.
QWidget *memberRow(const Json &member, int index)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("member") + QString::number(index));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(16);

    auto *avatar = new QLabel;
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(ui::iconPixmap(QStringLiteral("person"), 24, QColor::fromRgba(theme::ink), row->devicePixelRatioF()));
    // The radius is half of the fixed 40 pixel side, which turns the square label into a circle;
    // change the two together.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(QColor::fromRgba(theme::border).name()));
    layout->addWidget(avatar);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // A member with an email but neither form of the display name shows that email twice, here as
    // the title and below as the subtitle.
    auto *title = plainLabel(pickStr(member, {"display_name", "displayName", "email"}).value_or(QStringLiteral("Member")),
                             QStringLiteral("memberTitle"));
    auto *subtitle = plainLabel(pickStr(member, {"email"}).value_or(QString()), QStringLiteral("memberSubtitle"), "secondary");
    names->addWidget(title);
    names->addWidget(subtitle);
    // The stretch of 1 gives the names all the spare width, which keeps the role chip at the right
    // edge.
    layout->addLayout(names, 1);

    auto *chip = new ui::Chip(pickStr(member, {"role"}).value_or(QStringLiteral("member")));
    chip->setObjectName(QStringLiteral("memberRole"));
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The page is made without a parent, so the caller has to take ownership of it.
QWidget *createSharingScreen(const TripContext &context)
{
    return new SharingScreen(context);
}

// Makes every widget first, then fills them through redraw() and starts load(). The order matters:
// redraw() uses the loader, both member cards, the error card and m_rows without a null check.
SharingScreen::SharingScreen(const TripContext &context, QWidget *parent) : ui::Page(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("SharingScreen"));
    setTitle(QStringLiteral("Trip Sharing"));
    setTitleBottom(tripHomeBarBottom());

    auto *column = new ui::ScrollColumn;
    column->setObjectName(QStringLiteral("sharingList"));
    column->setPadding(16);
    column->setSpacing(12);

    // Shown only after a failed load, above switches that stay usable.
    m_errorCard = new ui::Card;
    m_errorCard->setObjectName(QStringLiteral("sharingErrorCard"));
    auto *errorRow = new QHBoxLayout;
    errorRow->setSpacing(16);
    auto *cloud = new QLabel;
    cloud->setPixmap(ui::iconPixmap(QStringLiteral("cloud_off"), 24, QColor::fromRgba(theme::danger), devicePixelRatioF()));
    errorRow->addWidget(cloud, 0, Qt::AlignTop);
    auto *errorTexts = new QVBoxLayout;
    errorTexts->setSpacing(2);
    auto *errorTitle = plainLabel(QStringLiteral("Could not load saved toggles"), QStringLiteral("sharingErrorTitle"));
    errorTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    errorTexts->addWidget(errorTitle);
    // Left empty here; redraw() puts the failure message in.
    m_errorText = plainLabel(QString(), QStringLiteral("sharingErrorText"), "secondary");
    errorTexts->addWidget(m_errorText);
    errorRow->addLayout(errorTexts, 1);
    m_errorCard->column()->addLayout(errorRow);
    m_errorCard->hide();
    column->addWidget(m_errorCard);

    column->addWidget(plainLabel(QStringLiteral("What I share with this trip"), QStringLiteral("switchesHeading"), "heading"));
    column->addWidget(plainLabel(QStringLiteral("These are YOUR toggles for THIS trip. Turning a section off removes your "
                                                "items in it from everyone else's view. Inventory is off by default."),
                                 QStringLiteral("switchesNote"), "secondary"));
    auto *switches = new ui::Card;
    switches->setObjectName(QStringLiteral("switchesCard"));
    switches->column()->setSpacing(0);
    for (const SharingSection &section : sharingSections()) {
        const QString key = QString::fromLatin1(section.key);
        auto *row = new ui::SwitchRow(section.label, section.subtitle);
        row->setObjectName(QStringLiteral("share_") + key);
        // The switch follows the map, which moves before the server answers.
        row->switchButton()->setControlled(true);
        // The key is captured by value because the loop's own string is gone by the time the
        // switch is used. The task toggle() returns is dropped, which a QCoro coroutine survives:
        // it starts at once and runs on to its end.
        connect(row->switchButton(), &ui::Switch::changeRequested, this, [this, key](bool wanted) { toggle(key, wanted); });
        switches->addWidget(row);
        // redrawSwitch() finds the row by this key, and redraw() walks this map, so a row left out
        // here would never follow the state.
        m_rows.insert(key, row);
    }
    column->addWidget(switches);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Invite by email"), QStringLiteral("inviteHeading"), "heading"));
    auto *inviteCard = new ui::Card;
    inviteCard->setObjectName(QStringLiteral("inviteCard"));
    inviteCard->column()->setSpacing(12);
    m_email = new ui::TextField(QStringLiteral("Email"));
    m_email->setObjectName(QStringLiteral("inviteEmailField"));
    m_email->setLeadingIcon(QStringLiteral("mail"));
    m_email->setInputHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    inviteCard->addWidget(m_email);
    auto *roleLabel = plainLabel(QStringLiteral("Role"), QStringLiteral("inviteRoleLabel"), "secondary");
    roleLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    m_roleBox = new QComboBox;
    m_roleBox->setObjectName(QStringLiteral("inviteRoleBox"));
    m_roleBox->setAccessibleName(QStringLiteral("Role"));
    m_roleBox->addItem(QStringLiteral("Contributor (can add & edit)"), QStringLiteral("contributor"));
    m_roleBox->addItem(QStringLiteral("Viewer (read-only)"), QStringLiteral("viewer"));
    roleLabel->setBuddy(m_roleBox);
    // The activated signal comes only from a choice by the user. Nothing has to set m_role at the
    // start, since its initial "contributor" is also the data of the first entry, which the box
    // selects by itself.
    connect(m_roleBox, &QComboBox::activated, this, [this](int index) {
        m_role = m_roleBox->itemData(index).toString();
    });
    auto *roleColumn = new QVBoxLayout;
    roleColumn->setSpacing(4);
    roleColumn->addWidget(roleLabel);
    roleColumn->addWidget(m_roleBox);
    inviteCard->column()->addLayout(roleColumn);
    auto *record = ui::filledButton(QStringLiteral("Record invite"));
    record->setObjectName(QStringLiteral("recordInviteButton"));
    record->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white));
    connect(record, &QPushButton::clicked, this, [this] { invite(); });
    inviteCard->addWidget(record);
    column->addWidget(inviteCard);

    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Members"), QStringLiteral("membersHeading"), "heading"));
    // The "No members" card and the members card share one place in the column; redrawMembers()
    // shows exactly one of them.
    m_noMembers = new ui::Card;
    m_noMembers->setObjectName(QStringLiteral("noMembersCard"));
    m_noMembers->addWidget(plainLabel(QStringLiteral("No members listed yet."), QStringLiteral("noMembersText")));
    column->addWidget(m_noMembers);
    m_membersCard = new ui::Card;
    m_membersCard->setObjectName(QStringLiteral("membersCard"));
    m_membersCard->column()->setSpacing(0);
    column->addWidget(m_membersCard);
    column->addStretch();

    m_loader = new GraphLoader(column);
    m_loader->setObjectName(QStringLiteral("sharingLoader"));
    // NOTE: the loader gets no error of its own, so its "Retry" never shows here; a failed load
    // shows the error card above the switches instead.
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setBody(m_loader);

    // The members the context already has are the fallback: a failed load leaves m_members alone,
    // so the page then lists these below the error card.
    m_members = m_ctx.members();
    redraw();
    load();
}

// Before the first load ends the map is empty, so the rule here decides: "photos" reads as on,
// "inventory" as off. Once the map holds an entry for the section, that entry wins.
bool SharingScreen::isShared(const QString &section) const
{
    const auto it = m_switches.constFind(section);
    return it != m_switches.constEnd() ? *it : section != u"inventory";
}

// Fetches the settings, then the members, into locals and takes them over together, so a failure
// of the second request never leaves new switches beside an old member list. m_loading starts true
// and is not set again, so the reload after an invite keeps the present content up while it runs.
QCoro::Task<> SharingScreen::load()
{
    // The page can be destroyed during a wait. The QPointer then turns null, and the copied
    // context keeps the requests independent of the page's members.
    QPointer<SharingScreen> self(this);
    const TripContext ctx = m_ctx;
    QMap<QString, bool> switches;
    Json members;
    try {
        // One after the other: a failed settings request skips the member list.
        const Json reply = co_await ctx.api().mySharing(ctx.tripId());
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        members = co_await ctx.api().members(ctx.tripId());
        // The shared pointer keeps this graph alive while the iterator into it is in use. A graph
        // that is no object, or lacks the key, gives the end iterator and so a null Json below,
        // which readSharingSwitches() takes as no list.
        const std::shared_ptr<const Json> graph = ctx.graph();
        const auto prefs = graph->is_object() ? graph->find("my_sharing_preferences") : graph->end();
        switches = readSharingSwitches(reply, prefs == graph->end() ? Json() : *prefs);
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        // Both outcomes end the loading state. Here the switches go to their defaults and the
        // members stay as they were, so the page remains usable under the error card.
        m_loading = false;
        m_error = failureMessage(failure);
        m_switches = defaultSharingSwitches();
        redraw();
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    m_switches = std::move(switches);
    m_members = asMapList(members);
    m_loading = false;
    // Clearing the error is what hides the card of an earlier failed load at the next redraw.
    m_error.reset();
    redraw();
}

// The section is taken by value because the coroutine needs it after the caller's string may be
// gone.
QCoro::Task<> SharingScreen::toggle(QString section, bool value)
{
    // The switch is controlled, so it moves only through the map and redrawSwitch(). Doing both
    // before the request makes it react at once; success then needs no further drawing.
    m_switches.insert(section, value);
    redrawSwitch(section);
    QPointer<SharingScreen> self(this);
    const TripContext ctx = m_ctx;
    try {
        co_await ctx.api().setSharing(ctx.tripId(), section, Json(value));
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        // Each failure undoes only its own change, even when later changes are under way.
        m_switches.insert(section, !value);
        redrawSwitch(section);
        showError(this, failure);
    }
}

// Checks the address only roughly: the trimmed text must not be empty and must contain an "@".
// Anything that passes goes to the server, whose refusal arrives as an exception.
QCoro::Task<> SharingScreen::invite()
{
    const QString email = m_email->text().trimmed();
    if (email.isEmpty() || !email.contains(u'@')) {
        showError(this, QStringLiteral("Enter a valid email to invite."));
        co_return;
    }
    // Address and role are copied before the wait, so edits to the form during the request change
    // neither what is sent nor the address named in the message.
    QPointer<SharingScreen> self(this);
    const TripContext ctx = m_ctx;
    const QString role = m_role;
    try {
        co_await ctx.api().invite(ctx.tripId(), email, role);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(this, failure);
        // The field keeps its text after a failure, so the user can correct it and try again.
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // Only the address is cleared; the chosen role stays for the next invite.
    m_email->setText(QString());
    showInfo(this, QStringLiteral("Invite recorded for ") + email
                       + QStringLiteral(". When app email is on, the app sends it from its own mail service — never "
                                        "yours. The join code is on the trip home page either way."));
    // Brings the member list up to date. load() handles its own failures, so a failed refresh
    // appears in the error card and not as a failed invite.
    co_await load();
}

// Copies the whole state into the widgets and can be called at any time after construction. It
// changes no state itself.
void SharingScreen::redraw()
{
    m_loader->setState(m_loading, std::nullopt);
    m_errorCard->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
        redrawSwitch(it.key());
    redrawMembers();
}

void SharingScreen::redrawSwitch(const QString &section)
{
    // A section without a row gives a null pointer here and is skipped.
    if (auto *row = m_rows.value(section))
        row->setChecked(isShared(section));
}

// Rebuilds the member rows from nothing each time instead of comparing old and new.
void SharingScreen::redrawMembers()
{
    QVBoxLayout *rows = m_membersCard->column();
    // Taking the first item until none is left empties the layout. Deleting a layout item does not
    // delete its widget, so the widget needs its own deleteLater(), and since that waits for the
    // event loop, it is hidden first to keep old rows from showing among the new ones.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    int index = 0;
    // Numbering starts again at 0 on each rebuild, so two members give rows named "member0" and
    // "member1".
    for (const Json &member : m_members)
        m_membersCard->addWidget(memberRow(member, index++));
    m_noMembers->setVisible(m_members.empty());
    m_membersCard->setVisible(!m_members.empty());
}
