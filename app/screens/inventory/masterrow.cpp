#include "app/screens/inventory/masterrow.h"

#include "app/screens/inventory/masterinventoryscreen.h"
#include "app/screens/inventory/masteritemsheet.h"
#include "app/screens/shared/plainlabel.h"
#include "app/theme.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *compactButton(const QString &iconName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(ui::icon(iconName, QColor::fromRgba(theme::ink)));
    button->setAutoRaise(true);
    return button;
}

} // namespace

MasterRow::MasterRow(const Kind &kind, const PhotoFetch &photo, QWidget *parent)
    : ui::Card(parent)
    , m_item(Json::object())
{
    // Every widget is made in its place, so that none is moved and styled again once made, and
    // straight in the card, one widget less deep than in a row widget of their own.
    QWidget *row = this;
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    // Inside the card's column the row would take the column's spacing; it keeps the style's.
    layout->setSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));

    QWidget *picture = nullptr;
    if (kind.photoOf) {
        picture = photo(kind.photoOf, row);
    } else {
        // Painted by the row in the room the layout keeps for it.
        m_icon = new ui::IconMarkItem(24);
        m_icon->setIcon(QStringLiteral("backpack"), QColor::fromRgba(theme::muted), devicePixelRatioF());
    }
    const auto addPicture = [&](QBoxLayout *line) {
        if (picture)
            line->addWidget(picture);
        else
            line->addItem(m_icon);
    };
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(2);
    // Ink is the theme's colour of labels and the secondary role its muted text, so neither needs a
    // style sheet of its own.
    m_title = plainLabel({}, QStringLiteral("masterTitle"), nullptr, row);
    // Measured at the column's width alone, not at widths nothing shows.
    m_texts->addItem(new ui::TextLabelItem(m_title));

    if (kind.selectMode) {
        m_box = new QCheckBox(row);
        m_box->setObjectName(QStringLiteral("masterSelectBox"));
        connect(m_box, &QCheckBox::toggled, this, &MasterRow::ticked);
        layout->addWidget(m_box);
        layout->addLayout(m_texts, 1);
        addPicture(layout);
        column()->addLayout(layout);
        return;
    }

    addPicture(layout);
    layout->addLayout(m_texts, 1);
    if (kind.canAdd) {
        m_add = compactButton(QStringLiteral("playlist_add"), row);
        m_add->setToolTip(QStringLiteral("Add to this trip"));
        connect(m_add, &QToolButton::clicked, this, &MasterRow::addPressed);
        layout->addWidget(m_add);
    }
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    m_up = compactButton(QString(), row);
    m_down = compactButton(QString(), row);
    for (QToolButton *arrow : {m_up, m_down}) {
        // Two stacked in a row's height: the theme gives them less room around the arrow than
        // other tool buttons, which would leave their arrows a third of the size.
        arrow->setProperty("stacked", true);
        arrow->setFixedSize(32, 24);
        arrow->setIconSize(QSize(20, 20));
        arrows->addWidget(arrow);
    }
    connect(m_up, &QToolButton::clicked, this, &MasterRow::upPressed);
    connect(m_down, &QToolButton::clicked, this, &MasterRow::downPressed);
    layout->addLayout(arrows);
    m_edit = compactButton(QStringLiteral("edit"), row);
    connect(m_edit, &QToolButton::clicked, this, &MasterRow::editPressed);
    layout->addWidget(m_edit);
    m_remove = compactButton(QStringLiteral("delete"), row);
    connect(m_remove, &QToolButton::clicked, this, &MasterRow::removePressed);
    layout->addWidget(m_remove);
    // An icon that only paints itself: a label would be styled as text it does not show.
    m_handle = new ui::IconMark(QStringLiteral("drag_handle"), 24, QColor::fromRgba(theme::muted), row);
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setProperty("dragHandle", true);
    // In the middle of the row's height, where a label of the row's height shows its icon.
    layout->addWidget(m_handle, 0, Qt::AlignVCenter);
    column()->addLayout(layout);
}

void MasterRow::bind(const PackingItem &item, bool first, bool last, bool selected)
{
    m_item = item;
    name(QString::number(item.id()));
    m_title->setText(masterTitleOf(item));
    // The second line is there only when it has text (the screen's texts are read label by label).
    const QString subtitle = masterSubtitleOf(item);
    if (subtitle.isEmpty()) {
        delete m_subtitle;
        m_subtitle = nullptr;
    } else {
        if (!m_subtitle) {
            m_subtitle = plainLabel({}, QStringLiteral("masterSubtitle"), "secondary", m_title->parentWidget());
            m_texts->addWidget(m_subtitle);
        }
        m_subtitle->setText(subtitle);
    }
    if (m_box) {
        // Showing the tick is no choice of the user's.
        const QSignalBlocker quiet(m_box);
        m_box->setChecked(selected);
        return;
    }
    // The arrow that cannot move the item further is greyed.
    const auto look = [](QToolButton *arrow, int &drawn, const QString &icon, bool end) {
        const int wanted = end ? 2 : 1;
        if (drawn != wanted) {
            arrow->setIcon(ui::icon(icon, QColor::fromRgba(end ? theme::muted : theme::ink)));
            drawn = wanted;
        }
        arrow->setEnabled(!end);
    };
    look(m_up, m_upLook, QStringLiteral("keyboard_arrow_up"), first);
    look(m_down, m_downLook, QStringLiteral("keyboard_arrow_down"), last);
}

void MasterRow::name(const QString &id)
{
    const auto named = [&id](const char *prefix) { return id.isEmpty() ? QString() : QLatin1String(prefix) + id; };
    setObjectName(named("masterRow-"));
    if (m_box)
        return;
    if (m_add)
        m_add->setObjectName(named("master-add-"));
    m_up->setObjectName(named("master-up-"));
    m_down->setObjectName(named("master-down-"));
    m_edit->setObjectName(named("master-edit-"));
    m_remove->setObjectName(named("master-delete-"));
    m_handle->setObjectName(named("master-handle-"));
}

void MasterRow::hideEvent(QHideEvent *event)
{
    ui::Card::hideEvent(event);
    // Hidden on its own, not with the page: put aside by the list.
    if (isHidden())
        name(QString());
}

void MasterRow::paintEvent(QPaintEvent *event)
{
    ui::Card::paintEvent(event);
    if (!m_icon)
        return;
    QPainter painter(this);
    m_icon->paint(painter);
}
