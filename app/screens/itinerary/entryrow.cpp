#include "app/screens/itinerary/entryrow.h"

#include "app/screens/shared/elidedlabel.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

EntryRow::EntryRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
                   QWidget *parent)
    : EntryRow(!iconName.isEmpty(), parent)
{
    setEntry(iconName, iconColor, title, subtitle);
}

EntryRow::EntryRow(bool icon, QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    if (icon) {
        // Every part is made inside the row, so that none is moved and styled again.
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("rowIcon"));
        m_icon->setFixedSize(24, 24);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(2);
    // One-line labels: rows stay cheap to lay out in lists of thousands; long texts are cut.
    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    // Looks come from the theme's roles: a style sheet of their own would be parsed again for
    // every row of a long list.
    m_title->setProperty("role", QStringLiteral("rowTitle"));
    m_texts->addWidget(m_title);
    row->addLayout(m_texts, 1);
}

void EntryRow::setEntry(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle)
{
    // The icon is drawn again only when its look changes.
    if (m_icon && (m_icon->pixmap().isNull() || m_icon->property("iconName").toString() != iconName ||
                   m_iconColor != iconColor)) {
        m_icon->setProperty("iconName", iconName);
        m_iconColor = iconColor;
        m_icon->setPixmap(ui::iconPixmap(iconName, 24, iconColor, devicePixelRatioF()));
    }
    m_title->setFullText(title);
    const QStringList lines = subtitle.isEmpty() ? QStringList() : subtitle.split(QLatin1Char('\n'));
    // A line per label: labels are added or taken away as the subtitle needs.
    while (m_subtitle.size() > lines.size())
        delete m_subtitle.takeLast();
    while (m_subtitle.size() < lines.size()) {
        auto *label = new ElidedLabel(QString(), this);
        label->setObjectName(QStringLiteral("rowSubtitle"));
        label->setProperty("role", QStringLiteral("secondary"));
        m_texts->addWidget(label);
        m_subtitle.append(label);
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_subtitle[i]->setFullText(lines[i]);
}

QString EntryRow::title() const
{
    return m_title->fullText();
}

QString EntryRow::subtitle() const
{
    QStringList lines;
    for (const ElidedLabel *line : m_subtitle)
        lines.append(line->fullText());
    return lines.join(QLatin1Char('\n'));
}

void EntryRow::setTrailing(QWidget *widget)
{
    delete m_trailing;
    m_trailing = widget;
    if (widget)
        static_cast<QHBoxLayout *>(layout())->addWidget(widget, 0, Qt::AlignVCenter);
}

void EntryRow::setOnClicked(std::function<void()> handler)
{
    const bool had = bool(m_onClicked);
    m_onClicked = std::move(handler);
    // A row that never reacts keeps the cursor and focus of a plain frame.
    if (!had && !m_onClicked)
        return;
    setCursor(m_onClicked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onClicked ? Qt::StrongFocus : Qt::NoFocus);
}

void EntryRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void EntryRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_onClicked) {
        // The handler may delete this row (a rebuilt list): nothing may follow it.
        const auto handler = m_onClicked;
        handler();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void EntryRow::keyPressEvent(QKeyEvent *event)
{
    if (m_onClicked && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        const auto handler = m_onClicked;
        handler();
        return;
    }
    QFrame::keyPressEvent(event);
}
