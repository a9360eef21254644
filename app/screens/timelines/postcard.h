#pragma once

#include "app/core/json.h"
#include "platform/ui/card.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
namespace ui {
class Chip;
}

// A post of a thread: author, date, the delete button on the user's own posts, the text, a row
// per photo or video with its save button, and the chip of an expense booked with it. The list
// hands a card it made before a post of the same shape scrolling into view, so all the card shows
// and what its buttons act on come from setPost.
class PostCard final : public ui::Card
{
public:
    // Which parts a post has; a card has widgets for exactly these.
    struct Shape
    {
        bool mine = false;
        bool body = false;
        int media = 0;
        bool expense = false;
        bool operator==(const Shape &) const = default;
    };
    struct Actions
    {
        std::function<void(const Json &post)> remove;
        std::function<void(const Json &media)> saveMedia;
    };

    static Shape shapeOf(const Json &post, std::optional<qint64> userId);

    PostCard(const Shape &shape, Actions actions, QWidget *parent);

    void setPost(const Json &post);

private:
    struct MediaRow
    {
        QLabel *icon = nullptr;
        QLabel *name = nullptr;
    };

    Actions m_actions;
    Json m_post;
    std::vector<Json> m_media;
    QLabel *m_author = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_body = nullptr;
    QList<MediaRow> m_mediaRows;
    ui::Chip *m_expense = nullptr;
};
