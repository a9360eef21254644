/*
 * Shows one post as a card, in two steps: the constructor makes the widgets its Shape asks for,
 * with their texts blank, and setPost fills them. shapeOf and setPost read the post through the
 * same helpers, so the widgets match the content as long as the post has the shape the card was
 * made with. The buttons look up m_post and m_media when clicked, so a card given another post
 * acts on that one.
 */
#include "app/screens/timelines/postcard.h"

#include "app/screens/shared/plainlabel.h"
#include "app/screens/timelines/timelinerecords.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace timelines;

namespace {

std::vector<Json> mediaOf(const Json &post)
{
    // contains comes first because the const operator[] must not be asked for a key that is
    // missing. Without media, asMapList gets a null value.
    return asMapList(post.is_object() && post.contains("media") ? post["media"] : Json());
}

// The pointer leads into the post itself, so it is good only while that post lives unchanged. Null
// means there is no expense object.
const Json *expenseOf(const Json &post)
{
    const auto expense = post.is_object() ? post.find("expense") : post.end();
    return post.is_object() && expense != post.end() && expense->is_object() ? &*expense : nullptr;
}

} // namespace

PostCard::Shape PostCard::shapeOf(const Json &post, std::optional<qint64> userId)
{
    const std::optional<qint64> authorId = pickInt(post, {"author_user_id", "authorUserId"});
    // Both ids must be present: two empty optionals compare equal, so a plain == would make a post
    // without an author the user's own whenever the user is unknown too.
    return Shape{authorId && userId && *authorId == *userId, textOf(post, "body").has_value(),
                 int(mediaOf(post).size()), expenseOf(post) != nullptr};
}

PostCard::PostCard(const Shape &shape, Actions actions, QWidget *parent)
    : ui::Card(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("postCard"));
    column()->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_author = plainLabel(QString(), QStringLiteral("postAuthor"));
    m_author->setWordWrap(false);
    header->addWidget(m_author);
    m_date = plainLabel(QString(), QStringLiteral("postDate"), "secondary");
    m_date->setWordWrap(false);
    header->addWidget(m_date);
    header->addStretch();
    if (shape.mine) {
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("deletePostButton"));
        remove->setIcon(ui::icon(QStringLiteral("delete_outline")));
        remove->setIconSize(QSize(24, 24));
        remove->setToolTip(QStringLiteral("Delete my post"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this, [this] { m_actions.remove(m_post); });
        header->addWidget(remove);
    }
    column()->addLayout(header);

    // The wrapping texts are only measured at the width the card gives them.
    if (shape.body) {
        // The label gets its parent here because it enters the layout as an item, and addItem does
        // not adopt a widget as addWidget does. The media names below get their row for the same
        // reason.
        m_body = plainLabel(QString(), QStringLiteral("postBody"), nullptr, this);
        column()->addItem(new ui::TextLabelItem(m_body));
    }

    for (int i = 0; i < shape.media; ++i) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("mediaRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        MediaRow parts;
        parts.icon = new QLabel;
        parts.icon->setObjectName(QStringLiteral("mediaIcon"));
        layout->addWidget(parts.icon);
        parts.name = plainLabel(QString(), QStringLiteral("mediaName"), nullptr, row);
        layout->addItem(new ui::TextLabelItem(parts.name));
        // The stretch goes to the item just added, the name, so it takes the spare width and the
        // save button stays at the right edge.
        layout->setStretch(layout->count() - 1, 1);
        auto *save = ui::textButton(QStringLiteral("Save to trip album"));
        save->setObjectName(QStringLiteral("saveMediaButton"));
        save->setIcon(ui::icon(QStringLiteral("save_alt"), QColor::fromRgba(theme::primary)));
        // Captures the position rather than the media, which changes with the post. Before the
        // first setPost m_media is empty, and the check makes a click do nothing.
        connect(save, &QPushButton::clicked, this, [this, i] {
            if (size_t(i) < m_media.size())
                m_actions.saveMedia(m_media[size_t(i)]);
        });
        layout->addWidget(save);
        addWidget(row);
        m_mediaRows.append(parts);
    }

    if (shape.expense) {
        m_expense = new ui::Chip(QString(), QStringLiteral("receipt"));
        m_expense->setObjectName(QStringLiteral("expenseChip"));
        auto *chipRow = new QHBoxLayout;
        chipRow->addWidget(m_expense);
        chipRow->addStretch();
        column()->addLayout(chipRow);
    }
}

// May be called again and again on one card. Texts are set even when the entry is missing, so
// nothing of the previous post stays behind.
void PostCard::setPost(const Json &post)
{
    m_post = post;
    m_media = mediaOf(post);
    m_author->setText(textOr(post, "author_name", QStringLiteral("Member")));
    // Keeps what stands before the first T: "YYYY-MM-DDThh:mm" becomes "YYYY-MM-DD", and a text
    // without a T stays whole.
    m_date->setText(textOr(post, "created_at").section(u'T', 0, 0));
    if (m_body)
        m_body->setText(textOf(post, "body").value_or(QString()));
    // Stops at the shorter of the two lists, so neither is read past its end should the post not
    // match the shape.
    for (qsizetype i = 0; i < m_mediaRows.size() && size_t(i) < m_media.size(); ++i) {
        const Json &media = m_media[size_t(i)];
        const MediaRow &row = m_mediaRows[i];
        const QString iconName = textOr(media, "media_kind") == QStringLiteral("video") ? QStringLiteral("videocam")
                                                                                         : QStringLiteral("photo");
        // The pixmap is drawn only on the first fill or when the kind changes. The label remembers
        // its icon's name in a property, so going from one photo to another costs nothing here.
        if (row.icon->pixmap().isNull() || row.icon->property("iconName").toString() != iconName) {
            row.icon->setProperty("iconName", iconName);
            row.icon->setPixmap(ui::iconPixmap(iconName, 20, QColor::fromRgba(theme::muted), devicePixelRatioF()));
        }
        row.name->setText(textOr(media, "name", QStringLiteral("media")));
    }
    if (m_expense) {
        const Json *expense = expenseOf(post);
        // Without an expense the chip's text is cleared, so it cannot keep the amount and payer of
        // the post shown before.
        m_expense->setText(expense ? QStringLiteral("$") + amountText(*expense) + QStringLiteral(" • paid by ")
                                         + textOr(*expense, "payer_name") + QStringLiteral(" • in Budget")
                                   : QString());
    }
}
