#include "app/screens/addressbook/contactcard.h"

#include "app/screens/shared/plainlabel.h"
#include "app/theme.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAvatarSize = 40;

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

    // The badge's room, at the top of its cell, taking part in the row's spacing as a widget would;
    // the card paints the badge there.
    m_avatar = new ui::IconMarkItem(kAvatarSize, Qt::AlignTop);
    row->addItem(m_avatar);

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
    if (m_avatarIcon.isNull() || m_member != member) {
        m_member = member;
        m_avatarIcon = ui::iconPixmap(member ? QStringLiteral("group") : QStringLiteral("location_history"), 22,
                                      QColor(Qt::white), devicePixelRatioF());
        update(m_avatar->placed());
    }
    m_title->setText(fieldText(entry, "name"));
    m_subtitle->setText(linesOf(entry, member));
}

void ContactCard::paintEvent(QPaintEvent *event)
{
    ui::Card::paintEvent(event);
    const QRect badge = m_avatar->placed();
    if (!event->rect().intersects(badge))
        return;
    QPainter painter(this);
    painter.translate(badge.topLeft());
    // The round badge as a style sheet's rounded background is drawn: the same path, filled
    // with antialiasing.
    const QRectF rect(0, 0, badge.width(), badge.height());
    const qreal radius = rect.width() / 2;
    QPainterPath path;
    path.moveTo(rect.x() + radius, rect.y());
    path.lineTo(rect.right() - radius, rect.y());
    path.arcTo(rect.right() - 2 * radius, rect.y(), radius * 2, radius * 2, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.arcTo(rect.right() - 2 * radius, rect.bottom() - 2 * radius, radius * 2, radius * 2, 0, -90);
    path.lineTo(rect.x() + radius, rect.bottom());
    path.arcTo(rect.x(), rect.bottom() - 2 * radius, radius * 2, radius * 2, 270, -90);
    path.lineTo(rect.x(), rect.y() + radius);
    path.arcTo(rect.x(), rect.y(), radius * 2, radius * 2, 180, -90);
    path.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor::fromRgba(m_member ? theme::memberAvatar : theme::metAvatar));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The icon centred, as a label centres its pixmap.
    style()->drawItemPixmap(&painter, QRect(QPoint(0, 0), badge.size()), Qt::AlignCenter, m_avatarIcon);
}

void ContactCard::hideEvent(QHideEvent *event)
{
    ui::Card::hideEvent(event);
    // Hidden on its own, not with the page: put aside by the list.
    if (isHidden())
        setObjectName(QString());
}
