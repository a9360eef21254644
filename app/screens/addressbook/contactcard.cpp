#include "app/screens/addressbook/contactcard.h"

#include "app/screens/shared/plainlabel.h"
#include "app/theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A field's text for a line; missing and null read as empty.
QString fieldText(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return QString();
    return jsonText(*it).value_or(QString());
}

bool hasField(const Json &record, const char *key)
{
    const auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

QString linesOf(const Json &entry, bool member)
{
    QStringList lines;
    if (hasField(entry, "phone"))
        lines << fieldText(entry, "phone");
    if (member)
        lines << QStringLiteral("Shared by ")
                     + (hasField(entry, "member_name") ? fieldText(entry, "member_name") : QStringLiteral("a trip member"));
    else
        lines << QStringLiteral("Met on the trip • added by ") + fieldText(entry, "added_by_name");
    if (hasField(entry, "context_note"))
        lines << fieldText(entry, "context_note");
    if (hasField(entry, "instagram"))
        lines << QStringLiteral("IG ") + fieldText(entry, "instagram");
    if (hasField(entry, "tiktok"))
        lines << QStringLiteral("TikTok ") + fieldText(entry, "tiktok");
    if (hasField(entry, "facebook"))
        lines << QStringLiteral("FB ") + fieldText(entry, "facebook");
    if (hasField(entry, "snapchat"))
        lines << QStringLiteral("Snap ") + fieldText(entry, "snapchat");
    return lines.join(u'\n');
}

} // namespace

ContactCard::ContactCard(QWidget *parent)
    : ui::Card(parent)
    , m_entry(Json::object())
{
    // Each part is made inside the card, so that none is moved and styled again.
    auto *row = new QHBoxLayout;
    row->setSpacing(16);

    m_avatar = new QLabel(this);
    m_avatar->setObjectName(QStringLiteral("entryAvatar"));
    m_avatar->setFixedSize(40, 40);
    m_avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(m_avatar, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Held as a row's column holds its labels: measured at the column's width alone.
    m_title = plainLabel(QString(), QStringLiteral("entryTitle"), nullptr, this);
    texts->addItem(new ui::TextLabelItem(m_title));
    m_subtitle = plainLabel(QString(), QStringLiteral("entrySubtitle"), "secondary", this);
    texts->addItem(new ui::TextLabelItem(m_subtitle));
    row->addLayout(texts, 1);

    auto *menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("entryMenuButton"));
    menuButton->setAccessibleName(QStringLiteral("Contact actions"));
    menuButton->setIcon(ui::icon(QStringLiteral("more_vert"), QColor::fromRgba(theme::ink)));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // The button's own actions: it makes their menu when pressed, so a card made as the list
    // scrolls makes no menu of its own.
    auto *save = new QAction(QStringLiteral("Save to my phone"), menuButton);
    save->setObjectName(QStringLiteral("saveToPhoneAction"));
    connect(save, &QAction::triggered, this, &ContactCard::saveToPhonePicked);
    menuButton->addAction(save);
    auto *photo = new QAction(QStringLiteral("Add / change photo"), menuButton);
    photo->setObjectName(QStringLiteral("entryPhotoAction"));
    connect(photo, &QAction::triggered, this, &ContactCard::photoPicked);
    menuButton->addAction(photo);
    row->addWidget(menuButton, 0, Qt::AlignTop);

    column()->addLayout(row);
}

void ContactCard::bind(const Json &entry, int index)
{
    m_entry = entry;
    setObjectName(QStringLiteral("entry") + QString::number(index));
    const bool member = entry.value("kind", Json()) == "member";
    const QString kind = member ? QStringLiteral("member") : QStringLiteral("met");
    if (m_avatar->property("kind").toString() != kind) {
        m_avatar->setPixmap(ui::iconPixmap(member ? QStringLiteral("group") : QStringLiteral("location_history"), 22,
                                           QColor(Qt::white), devicePixelRatioF()));
        m_avatar->setProperty("kind", kind);
        // The avatar's colour is the list's rule for its kind; a card not shown yet takes it when shown.
        if (m_avatar->testAttribute(Qt::WA_WState_Polished)) {
            m_avatar->style()->unpolish(m_avatar);
            m_avatar->style()->polish(m_avatar);
        }
    }
    m_title->setText(fieldText(entry, "name"));
    m_subtitle->setText(linesOf(entry, member));
}

void ContactCard::hideEvent(QHideEvent *event)
{
    ui::Card::hideEvent(event);
    // Hidden on its own, not with the page: put aside by the list.
    if (isHidden())
        setObjectName(QString());
}
