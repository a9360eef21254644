/*
 * Shows who is on a trip and lets its owner invite people by email, pass on join codes and revoke
 * invites. The members come from the trip context, the invites from requests of their own that
 * fill m_invites. Actions change m_busy, m_message or m_invites and then call redraw() or
 * redrawInvites(), which rebuild the rows from that state. create() and revoke() load the invites
 * again after the server has agreed, and a replaced trip graph redraws the whole panel. Code that
 * runs after a wait first checks that the panel still exists and is mounted.
 */
#include "app/screens/people/peoplepanel.h"

#include "app/core/apiclient.h"
#include "app/core/querystring.h"
#include "app/screens/common/messages.h"
#include "app/screens/shared/focushint.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/textfield.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRoleBoxWidth = 150;

// Names, addresses and codes are shown through this, so the format is fixed to plain text: Qt
// would otherwise guess, and could read a name holding tags as rich text.
QLabel *plainLabel(const QString &text, const QString &objectName, const QString &style = QString(),
                   bool secondary = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary)
        label->setProperty("role", QStringLiteral("secondary"));
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(theme::border).name()));
    return line;
}

QString roleLabel(const std::optional<QString> &role)
{
    if (role == u"owner")
        return QStringLiteral("Owner");
    if (role == u"viewer")
        return QStringLiteral("Viewer");
    // Any other role, and a missing one, is shown as Contributor.
    return QStringLiteral("Contributor");
}

// A missing key and one that holds null both count as not set, so an invite with "accepted_at":
// null is still pending.
bool isSet(const Json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

// The join code as text, whatever JSON type the server used for it.
QString codeText(const Json &invite)
{
    const auto it = invite.find("code");
    // An invite without a code gives an empty text.
    return it == invite.end() ? QString() : jsonText(*it).value_or(QString());
}

QString invitedEmail(const Json &invite)
{
    return pickStr(invite, {"invited_email"}).value_or(QString());
}

void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Later: a button of the row may be the one whose click is being handled.
        if (QWidget *widget = item->widget()) {
            // Hidden at once, because the widget lives on until the event loop deletes it and
            // would still be seen beside the new rows.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller; deleting it does not delete its widget.
        delete item;
    }
}

} // namespace

QString inviteLinkFor(const QString &host, const QString &code)
{
    // The code is the server's text: encoded, so that "&", "#" or a space cannot cut the link short.
    return QStringLiteral("https://") + host + QStringLiteral("/travel/join?")
           + QString::fromLatin1(encodeQuery({{QStringLiteral("code"), code}}));
}

QWidget *createPeoplePanel(const TripContext &context)
{
    // Has no parent yet; the caller takes it over.
    return new PeoplePanel(context);
}

// Builds every widget once, the owner's part included, and leaves it to redraw() to show what fits
// the signed-in user. The graph is remembered so that graphChanged() can tell a new one from the
// same one.
PeoplePanel::PeoplePanel(const TripContext &context, QWidget *parent)
    : ui::Card(parent), m_ctx(context), m_graph(context.graph())
{
    setObjectName(QStringLiteral("peoplePanel"));
    column()->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *groupIcon = new QLabel;
    groupIcon->setPixmap(ui::iconPixmap(QStringLiteral("groups"), 24, QColor::fromRgba(theme::ink), devicePixelRatioF()));
    header->addWidget(groupIcon);
    header->addWidget(plainLabel(QStringLiteral("People on this trip"), QStringLiteral("peopleHeading"),
                                 QStringLiteral("font-size: 18px; font-weight: 800;")),
                      1);
    column()->addLayout(header);

    // Left empty here; redrawMembers() fills it and empties it again.
    m_membersBox = new QVBoxLayout;
    m_membersBox->setSpacing(0);
    column()->addLayout(m_membersBox);

    m_notOwnerNote = plainLabel(QStringLiteral("Only the trip owner can add people."), QStringLiteral("notOwnerNote"),
                                QString(), true);
    addWidget(m_notOwnerNote);

    m_ownerBox = new QWidget;
    m_ownerBox->setObjectName(QStringLiteral("ownerBox"));
    auto *owner = new QVBoxLayout(m_ownerBox);
    owner->setContentsMargins(0, 0, 0, 0);
    owner->setSpacing(8);
    owner->addWidget(divider());
    owner->addWidget(plainLabel(QStringLiteral("Add someone"), QStringLiteral("addSomeoneHeading"),
                                QStringLiteral("font-weight: 700;")));

    auto *form = new QHBoxLayout;
    form->setSpacing(8);
    m_email = new ui::TextField(QStringLiteral("Email address"));
    m_email->setObjectName(QStringLiteral("inviteEmailField"));
    m_email->setInputHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    new FocusHint(m_email, QStringLiteral("friend@example.com"));
    form->addWidget(m_email, 1, Qt::AlignBottom);
    auto *roleColumn = new QVBoxLayout;
    roleColumn->setSpacing(2);
    auto *roleCaption = plainLabel(QStringLiteral("Role"), QStringLiteral("inviteRoleLabel"),
                                   QStringLiteral("font-size: 12px;"), true);
    m_roleBox = new QComboBox;
    m_roleBox->setObjectName(QStringLiteral("inviteRoleBox"));
    m_roleBox->setAccessibleName(QStringLiteral("Role"));
    m_roleBox->setFixedWidth(kRoleBoxWidth);
    m_roleBox->setMinimumHeight(56);
    // The first text is what the member reads, the second the value sent to the server.
    m_roleBox->addItem(QStringLiteral("Contributor"), QStringLiteral("contributor"));
    m_roleBox->addItem(QStringLiteral("Viewer"), QStringLiteral("viewer"));
    roleCaption->setBuddy(m_roleBox);
    // Qt sends activated only for a choice made by the user, not for a change made by code, so
    // m_role follows what was picked.
    connect(m_roleBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_roleBox->itemData(index).toString();
        m_role = value.isEmpty() ? QStringLiteral("contributor") : value;
    });
    roleColumn->addWidget(roleCaption);
    roleColumn->addWidget(m_roleBox);
    form->addLayout(roleColumn);
    owner->addLayout(form);

    m_create = ui::filledButton(QStringLiteral("Create invite"));
    m_create->setObjectName(QStringLiteral("createInviteButton"));
    m_create->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white));
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    owner->addWidget(m_create);

    owner->addWidget(plainLabel(
        QStringLiteral("When the operator has app email turned on, the app emails the invite itself — you never need "
                       "any email setup, and nothing is ever sent from your own email; the email waits as \"queued\" "
                       "for the app to send. When app email is off, just send them the join code or link below. If "
                       "they already have an account, they join right away."),
        QStringLiteral("inviteExplainer"), QString(), true));
    m_messageLabel = plainLabel(QString(), QStringLiteral("inviteMessage"), QStringLiteral("font-weight: 600;"));
    owner->addWidget(m_messageLabel);
    // Filled by redrawInvites(). It lies inside the owner box, so the invites are hidden along
    // with it from everyone else.
    m_invitesBox = new QVBoxLayout;
    m_invitesBox->setSpacing(6);
    owner->addLayout(m_invitesBox);
    addWidget(m_ownerBox);

    // A context without a source sends no changes. Naming the panel as receiver ends the
    // connection when it is deleted.
    if (TripGraphSource *source = m_ctx.source())
        connect(source, &TripGraphSource::graphReplaced, this, &PeoplePanel::graphChanged);

    // Reads the widgets made above, so it has to follow them. It draws no invites yet: those come
    // with the request below, which is made for the owner alone.
    redraw();
    if (isOwner())
        loadInvites();
}

// Worked out afresh at each call, so a change of user or owner takes effect at the next redraw.
// Without a signed-in user, a user id or an owner id the answer is no, which hides the invite
// form.
bool PeoplePanel::isOwner() const
{
    const auto &user = m_ctx.session().user();
    if (!user || !user->id)
        return false;
    const auto owner = pickInt(m_ctx.tripRaw(), {"owner_id", "ownerId"});
    return owner && *owner == *user->id;
}

void PeoplePanel::graphChanged()
{
    const std::shared_ptr<const Json> graph = m_ctx.graph();
    // Compared by pointer, and before m_graph is overwritten. The panel is redrawn either way, but
    // only a different graph is worth another request for the invites.
    const bool newGraph = graph != m_graph;
    m_graph = graph;
    redraw();
    if (newGraph && isOwner())
        loadInvites();
}

QCoro::Task<> PeoplePanel::loadInvites()
{
    QPointer<PeoplePanel> self(this);
    // A copy held by the coroutine, so that the request does not lean on a panel that may be
    // deleted during the wait.
    const TripContext ctx = m_ctx;
    try {
        std::vector<Json> invites = co_await ctx.api().listInvites(ctx.tripId());
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_invites = std::move(invites);
        // Only the invites changed, so the member rows are left alone.
        redrawInvites();
    } catch (const std::exception &) {
        // The list keeps what it held; the panel says nothing about it.
    }
}

// Checks the address, locks the button, sends the invite, and then reports how the person will
// hear of it. The order matters: the message is drawn before the two reloads, so the owner does
// not wait for them to read it.
QCoro::Task<> PeoplePanel::create()
{
    const QString email = m_email->text().trimmed();
    // Looks for nothing but an "@"; when the request itself fails, the handler below shows why.
    if (!email.contains(u'@')) {
        showError(this, QStringLiteral("Enter a valid email to invite."));
        co_return;
    }
    // redraw() turns the button off while this is set, so a second click cannot send the same
    // invite again.
    m_busy = true;
    m_message.reset();
    redraw();

    QPointer<PeoplePanel> self(this);
    const TripContext ctx = m_ctx;
    // Copied before the wait, as the owner may pick another role while the request runs.
    const QString role = m_role;
    Json invite;
    try {
        invite = co_await ctx.api().invite(ctx.tripId(), email, role);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self)) {
            // Unlocks the button for another try. The address stays in the field, which is emptied
            // only after a success.
            m_busy = false;
            redraw();
            showError(this, failure);
        }
        co_return;
    }
    if (self)
        m_email->setText(QString());
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    m_busy = false;
    // The reply already carries a join time when the address belongs to an account, so there is no
    // code to pass on.
    if (isSet(invite, "accepted_at")) {
        m_message = email + QStringLiteral(" already has an account, so they were added to the trip right away.");
    } else if (invite.is_object() && invite.value("delivery_status", Json()) == "queued") {
        m_message = QStringLiteral("Invite created for ") + email
                    + QStringLiteral(" — the app will email them their join code + link (queued for the app to send; "
                                     "nothing is sent from your own email). You can also send the code or link below "
                                     "yourself.");
    } else {
        // Any other delivery status, or none at all, ends up here.
        m_message = QStringLiteral("Invite created for ") + email
                    + QStringLiteral(" — app-sent email is off for this invite, so send them the code or link below "
                                     "yourself.");
    }
    redraw();
    co_await loadInvites();
    // Someone who joined at once shows among the members after the trip's reload.
    co_await ctx.reload();
}

// Takes the invite by value: the record has to last through the wait, while a redraw may delete
// the button whose click handler held it.
QCoro::Task<> PeoplePanel::revoke(Json invite)
{
    // The server is asked by id, so an invite without one cannot be revoked and the click does
    // nothing.
    const auto id = pickInt(invite, {"id"});
    if (!id)
        co_return;
    QPointer<PeoplePanel> self(this);
    const TripContext ctx = m_ctx;
    try {
        co_await ctx.api().revokeInvite(ctx.tripId(), *id);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(this, failure);
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    m_message = QStringLiteral("Invite for ") + invitedEmail(invite) + QStringLiteral(" revoked — its code no longer works.");
    // Shows the message at once. The block is still drawn from the old m_invites here and changes
    // only when loadInvites() brings the new list.
    redraw();
    co_await loadInvites();
}

void PeoplePanel::copy(const QString &text, const QString &label)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    // The label opens the notice: "Join code" gives "Join code copied".
    showInfo(this, label + QStringLiteral(" copied"));
}

// Brings every changeable part in line with the current state. It can be called at any time after
// construction, and rows from an earlier call are thrown away, so nothing may keep a pointer to
// one.
void PeoplePanel::redraw()
{
    redrawMembers();
    const bool owner = isOwner();
    m_notOwnerNote->setVisible(!owner);
    m_ownerBox->setVisible(owner);
    m_create->setEnabled(!m_busy);
    m_messageLabel->setText(m_message.value_or(QString()));
    // Hidden without a message, so the empty label takes no room in the column.
    m_messageLabel->setVisible(m_message.has_value());
    redrawInvites();
}

void PeoplePanel::redrawMembers()
{
    clearLayout(m_membersBox);
    int index = 0;
    for (const Json &member : m_ctx.members()) {
        auto *row = new QWidget;
        // The rows are named by position: member0, member1 and so on.
        row->setObjectName(QStringLiteral("member") + QString::number(index++));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(16);
        auto *person = new QLabel;
        person->setPixmap(ui::iconPixmap(QStringLiteral("person"), 24, QColor::fromRgba(theme::muted), devicePixelRatioF()));
        layout->addWidget(person);

        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        const auto name = pickStr(member, {"display_name", "displayName"});
        // Falls back from the display name to the address, and then to "Member".
        names->addWidget(plainLabel(name.value_or(pickStr(member, {"email"}).value_or(QStringLiteral("Member"))),
                                    QStringLiteral("memberTitle")));
        // Someone shown by address alone gets no second line.
        if (name)
            names->addWidget(plainLabel(pickStr(member, {"email"}).value_or(QString()), QStringLiteral("memberSubtitle"),
                                        QString(), true));
        layout->addLayout(names, 1);

        auto *chip = new ui::Chip(roleLabel(pickStr(member, {"role"})));
        chip->setObjectName(QStringLiteral("memberRole"));
        layout->addWidget(chip, 0, Qt::AlignVCenter);
        m_membersBox->addWidget(row);
    }
}

// Goes through the invites twice to put the pending ones on top. Both passes count every invite,
// so the number in a row's name is its place in m_invites: with a joined invite followed by a
// pending one, "invite1" is drawn first and "finishedInvite0" below it.
void PeoplePanel::redrawInvites()
{
    clearLayout(m_invitesBox);
    int index = 0;
    // Every pending block comes before every finished line.
    for (const Json &invite : m_invites) {
        if (!isSet(invite, "accepted_at") && !isSet(invite, "revoked_at"))
            m_invitesBox->addWidget(pendingBlock(invite, index));
        ++index;
    }
    index = 0;
    for (const Json &invite : m_invites) {
        const bool joined = isSet(invite, "accepted_at");
        // Joining wins over revoking: an invite with both times set reads as joined.
        if (joined || isSet(invite, "revoked_at")) {
            auto *line = plainLabel(invitedEmail(invite) + (joined ? QStringLiteral(" — joined") : QStringLiteral(" — invite revoked")),
                                    QStringLiteral("finishedInvite") + QString::number(index), QString(), true);
            m_invitesBox->addWidget(line);
        }
        ++index;
    }
}

// Builds the block of one open invite: title, code, link, delivery state and buttons. The handlers
// hold their own copies of the code, link and record, because m_invites is replaced whenever the
// list is loaded again.
QWidget *PeoplePanel::pendingBlock(const Json &invite, int index)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("invite") + QString::number(index));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(divider());

    layout->addWidget(plainLabel(invitedEmail(invite) + QStringLiteral(" — ") + roleLabel(pickStr(invite, {"role"})),
                                 QStringLiteral("inviteTitle"), QStringLiteral("font-weight: 700;")));

    const QString code = codeText(invite);
    const QString link = inviteLinkFor(m_ctx.api().host(), code);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(4);
    auto *caption = plainLabel(QStringLiteral("Join code: "), QStringLiteral("inviteCodeCaption"), QString(), true);
    // Keeps the caption on one line, with the rest of the row left to the code.
    caption->setWordWrap(false);
    codeRow->addWidget(caption, 0, Qt::AlignVCenter);
    auto *codeLabel = plainLabel(code, QStringLiteral("inviteCode"), QStringLiteral("font-size: 22px; font-weight: 800;"));
    QFont codeFont = codeLabel->font();
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    codeLabel->setFont(codeFont);
    // Lets the owner select the code by hand as well as copy it with the button.
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeRow->addWidget(codeLabel, 1, Qt::AlignVCenter);
    layout->addLayout(codeRow);

    layout->addWidget(plainLabel(link, QStringLiteral("inviteLink"), QStringLiteral("font-size: 12px;"), true));

    // A missing status becomes null, which equals neither text below, so the last wording is used.
    const Json status = invite.value("delivery_status", Json());
    QString delivery;
    if (status == "sent")
        delivery = QStringLiteral("Invite email: sent by the app");
    else if (status == "queued")
        delivery = QStringLiteral("Invite email: queued — the app will send it");
    else
        delivery = QStringLiteral("App email is off for this invite — share the code or link");
    layout->addWidget(plainLabel(delivery, QStringLiteral("inviteDelivery"), QStringLiteral("font-size: 12px;"), true));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto *copyLink = ui::textButton(QStringLiteral("Copy link"));
    copyLink->setObjectName(QStringLiteral("copyLinkButton"));
    copyLink->setIcon(ui::icon(QStringLiteral("link"), QColor::fromRgba(theme::primary)));
    connect(copyLink, &QPushButton::clicked, this, [this, link] { copy(link, QStringLiteral("Invite link")); });
    buttons->addWidget(copyLink);
    auto *copyCode = ui::textButton(QStringLiteral("Copy code"));
    copyCode->setObjectName(QStringLiteral("copyCodeButton"));
    copyCode->setIcon(ui::icon(QStringLiteral("content_copy"), QColor::fromRgba(theme::primary)));
    connect(copyCode, &QPushButton::clicked, this, [this, code] { copy(code, QStringLiteral("Join code")); });
    buttons->addWidget(copyCode);
    buttons->addStretch();
    auto *revokeButton = ui::textButton(QStringLiteral("Revoke"));
    revokeButton->setObjectName(QStringLiteral("revokeButton"));
    revokeButton->setProperty("variant", QStringLiteral("destructive"));
    revokeButton->setIcon(ui::icon(QStringLiteral("block"), QColor::fromRgba(theme::danger)));
    // Passes the whole record, since revoke() needs the id for the request and the address for its
    // message.
    connect(revokeButton, &QPushButton::clicked, this, [this, invite] { revoke(invite); });
    buttons->addWidget(revokeButton);
    layout->addLayout(buttons);
    return block;
}
