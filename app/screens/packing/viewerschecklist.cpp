/*
 * Finds the members an item can be shared with and lists them as checkboxes. The checklist writes
 * each tick straight into the caller's list of user ids, so there is no result to collect
 * afterwards. That list must outlive the widget.
 */
#include "app/screens/packing/viewerschecklist.h"

#include "app/screens/trip/tripcontext.h"
#include "app/session.h"
#include "platform/ui/buttons.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

std::optional<qint64> userIdOf(const Json &member)
{
    // The plain "id" is tried last, after both spellings of the user id.
    return pickInt(member, {"user_id", "userId", "id"});
}

} // namespace

std::vector<Json> otherMembersOf(const TripContext &ctx)
{
    const auto &user = ctx.session().user();
    std::optional<qint64> me;
    if (user)
        me = user->id;
    std::vector<Json> out;
    for (Json &member : ctx.members()) {
        const auto id = userIdOf(member);
        // A member without an id is left out. With nobody signed in `me` is empty and equals no
        // id, so everyone else stays.
        if (id && id != me)
            out.push_back(std::move(member));
    }
    return out;
}

QString memberLabel(const Json &member)
{
    return pickStr(member, {"display_name", "displayName", "email"}).value_or(QStringLiteral("Member"));
}

ViewersChecklist::ViewersChecklist(std::vector<Json> members, QList<qint64> *viewers, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewersChecklist"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const Json &member : members) {
        auto *box = new QCheckBox(ui::literalText(memberLabel(member)));
        box->setObjectName(QStringLiteral("viewerBox"));
        const auto id = userIdOf(member);
        // Set before the signal is connected, so the starting ticks do not write to the list.
        box->setChecked(id && viewers->contains(*id));
        if (!id)
            box->setEnabled(false);
        connect(box, &QCheckBox::toggled, this, [viewers, id](bool ticked) {
            if (!id)
                return;
            // The check keeps an id from being added twice.
            if (ticked && !viewers->contains(*id))
                viewers->append(*id);
            else if (!ticked)
                viewers->removeAll(*id);
        });
        column->addWidget(box);
    }
}
