/*
 * Lays out a four-step guide as one scrolling column, built whole in the constructor and not
 * changed afterwards. The health reply is read once, while the copy block is composed, and is not
 * kept. Only the platform pointer is stored, because the button needs it later. A press on that
 * button runs openHealthApp, which tries the system's launcher and otherwise tells the user to
 * open the app by hand.
 */
#include "app/screens/health/medicalidscreen.h"

#include "app/screens/common/messages.h"
#include "app/screens/health/healthtext.h"
#include "app/screens/shared/plainlabel.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/urllauncher.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/scrollcolumn.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

QLabel *note(const QString &text, const QString &objectName)
{
    return plainLabel(text, objectName, "secondary");
}

// QLabel gives out its font as a const reference, so the weight is changed on a copy that is then
// set back; family and size stay as the label had them.
QLabel *step(const QString &text, const QString &objectName)
{
    QLabel *label = plainLabel(text, objectName);
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    return label;
}

} // namespace

// The page keeps the platform pointer without owning it, so a context that is given must outlive
// the page; null is allowed.
MedicalIdScreen::MedicalIdScreen(const std::optional<Json> &reply, const engine::AppContext *platform, QWidget *parent)
    : ui::Page(parent), m_platform(platform)
{
    setObjectName(QStringLiteral("MedicalIdScreen"));
    setTitle(QStringLiteral("Set up Medical ID"));

    auto *column = new ui::ScrollColumn;
    column->setObjectName(QStringLiteral("medicalIdList"));
    column->setPadding(16);
    column->setSpacing(12);

    column->addWidget(note(QStringLiteral("Medical ID is the emergency screen paramedics can open from your LOCKED iPhone. "
                                          "Apple does not let any app — including this one — read or write it, so there is "
                                          "no sync: this is a one-time copy, done by hand, using your own words below."),
                           QStringLiteral("medicalIdIntro")));

    column->addWidget(step(QStringLiteral("1. Open the Health app"), QStringLiteral("step1")));
    auto *open = ui::filledButton(QStringLiteral("Open Apple Health"));
    open->setObjectName(QStringLiteral("openHealthButton"));
    open->setIcon(ui::icon(QStringLiteral("favorite"), Qt::white));
    connect(open, &QPushButton::clicked, this, &MedicalIdScreen::openHealthApp);
    column->addWidget(open);

    column->addWidget(step(QStringLiteral("2. Tap your photo (top right) → Medical ID → Edit"), QStringLiteral("step2")));

    column->addWidget(step(QStringLiteral("3. Copy these across, field by field"), QStringLiteral("step3")));
    auto *card = new ui::Card;
    card->setObjectName(QStringLiteral("copyCard"));
    // Without a reply the block is composed from an empty object, so the guide still shows its
    // steps.
    QLabel *block = plainLabel(health::medicalIdCopyBlock(reply.value_or(Json::object())), QStringLiteral("copyBlock"));
    // A QLabel's plain text cannot be selected by default, and step 3 depends on selecting it.
    block->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->addWidget(block);
    column->addWidget(card);

    column->addWidget(step(QStringLiteral("4. Turn ON “Show When Locked” at the top of Medical ID. That switch is what lets "
                                          "emergency people see it without your passcode."),
                           QStringLiteral("step4")));
    column->addWidget(note(QStringLiteral("Medications you marked Private are NOT listed above — they stay only in this app, "
                                          "only for you."),
                           QStringLiteral("privateNote")));
    column->addStretch();
    setBody(column);
}

void MedicalIdScreen::openHealthApp()
{
    const QUrl url(QStringLiteral("x-apple-health://"));
    // The context, its services and the launcher may each be absent; a gap at any point leaves
    // this null.
    platform::UrlLauncher *launcher =
        m_platform && m_platform->services ? m_platform->services->find<platform::UrlLauncher>() : nullptr;
    // The order matters: the launch is tried only once canLaunch agrees, and only a launch that
    // reports success ends silently. No launcher, a refusal and a failed launch all lead to the
    // same message.
    if (launcher && launcher->canLaunch(url) && launcher->launch(url))
        return;
    showInfo(this, QStringLiteral("Couldn’t open it from here — open the Health app from your home screen instead."));
}
