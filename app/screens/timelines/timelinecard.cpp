/*
 * Draws one timeline of the list as an icon, a title and a line of facts. The constructor builds
 * the widgets empty, and setTimeline() fills them from a record as often as the list wants to
 * reuse the card. That record is also kept, because the press handler given to the base class
 * passes it to the open callback. The icon is the one part that is not simply written anew: its
 * last look is stored on the label and compared first.
 */
#include "app/screens/timelines/timelinecard.h"

#include "app/screens/shared/plainlabel.h"
#include "app/screens/timelines/timelinerecords.h"
#include "app/theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace timelines;

namespace {

// The card's leading icon, with the unread dot on its top-right corner.
QPixmap timelineIcon(const QString &name, bool unread, qreal dpr)
{
    constexpr int kSize = 28;
    constexpr int kDotRadius = 5;
    // The pixmap is 33 by 33 logical pixels, the 28 of the icon plus the dot's radius at the top
    // and right, so that the half of the dot beyond the icon is not cut off. At a pixel ratio of 2
    // it holds 66 by 66 device pixels.
    QPixmap pixmap(QSize(kSize + kDotRadius, kSize + kDotRadius) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, kDotRadius, ui::iconPixmap(name, kSize, QColor::fromRgba(theme::primary), dpr));
    if (unread) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(theme::primary));
        painter.drawEllipse(QPointF(kSize, kDotRadius), kDotRadius, kDotRadius);
    }
    return pixmap;
}

} // namespace

// The press handler is handed to the base before m_open and m_timeline are built. It reads them
// when it runs, so a press opens the record bound last, not the one the card was made for.
TimelineCard::TimelineCard(Open open, QWidget *parent)
    : TappableCard([this] { m_open(m_timeline); }, parent)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("timelineCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("timelineIcon"));
    m_icon->setAlignment(Qt::AlignTop);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The texts take the room the icons leave; they are only measured at its width.
    m_title = plainLabel(QString(), QStringLiteral("timelineTitle"), nullptr, this);
    m_subtitle = plainLabel(QString(), QStringLiteral("timelineSubtitle"), "secondary", this);
    texts->addItem(new ui::TextLabelItem(m_title));
    texts->addItem(new ui::TextLabelItem(m_subtitle));
    row->addLayout(texts, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(ui::iconPixmap(QStringLiteral("chevron_right"), 22, QColor::fromRgba(theme::muted), devicePixelRatioF()));
    row->addWidget(chevron);
    column()->addLayout(row);
}

void TimelineCard::setTimeline(const Json &timeline)
{
    m_timeline = timeline;
    const bool main = isSet(timeline, "is_main");
    const bool event = isSet(timeline, "is_event");
    const QString iconName = main ? QStringLiteral("forum") : event ? QStringLiteral("event")
                                                                    : QStringLiteral("chat_bubble_outline");
    const bool unread = isSet(timeline, "unread");
    // The icon is drawn again only when its look changes.
    if (m_icon->pixmap().isNull() || m_icon->property("iconName").toString() != iconName ||
        m_icon->property("unread").toBool() != unread) {
        m_icon->setProperty("iconName", iconName);
        m_icon->setProperty("unread", unread);
        m_icon->setPixmap(timelineIcon(iconName, unread, devicePixelRatioF()));
    }

    // An event with no place or start, 3 people coming and 5 posts reads "3 coming • 5 post(s)"; a
    // plain timeline reads "5 post(s)". Missing counts show as 0, while a missing place or start
    // is left out.
    QStringList parts;
    if (event) {
        if (const auto place = textOf(timeline, "place_name"))
            parts.append(QStringLiteral("📍 ") + *place);
        if (const auto start = textOf(timeline, "starts_at"))
            parts.append(QStringLiteral("🕒 ") + *start);
        parts.append(textOr(timeline, "join_count", QStringLiteral("0")) + QStringLiteral(" coming"));
    }
    parts.append(textOr(timeline, "post_count", QStringLiteral("0")) + QStringLiteral(" post(s)"));
    m_title->setText(textOr(timeline, "title", QStringLiteral("Timeline")));
    m_subtitle->setText(parts.join(QStringLiteral(" • ")));
}
