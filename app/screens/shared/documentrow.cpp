#include "app/screens/shared/documentrow.h"

#include "app/screens/shared/documentformat.h"
#include "app/screens/shared/elidedlabel.h"
#include "app/theme.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *iconButton(const QString &iconName, const QString &tip, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(ui::icon(iconName));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The parts are made while the row has no parent yet. Qt looks a new label's or button's style up
// as it is made, and throws that away when the part is polished; made inside the list, that first
// look-up would ask every widget above the row for a style sheet, for every part of every row.
DocumentRow::DocumentRow(bool withOpen, bool withMove, QWidget *parent)
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("documentRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 6, 0, 6);
    layout->setSpacing(12);
    // An icon only: a label for it would be styled as text, for every row the list makes.
    m_icon = new ui::IconMarkItem(24);
    layout->addItem(m_icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Long names are cut, so that the row's buttons always stay in view.
    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("documentTitle"));
    texts->addWidget(m_title);
    m_subtitle = new ui::TextLabel({}, this);
    m_subtitle->setObjectName(QStringLiteral("documentSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);

    if (withOpen) {
        m_open = iconButton(QStringLiteral("open_in_new"), QStringLiteral("Open"), QStringLiteral("openButton"), this);
        connect(m_open, &QToolButton::clicked, this, &DocumentRow::openPressed);
        layout->addWidget(m_open);
    }
    if (withMove) {
        m_move = iconButton(QStringLiteral("drive_file_move"), QStringLiteral("Move to…"), QStringLiteral("moveButton"), this);
        m_move->setPopupMode(QToolButton::InstantPopup);
        // Held by the row rather than by the button: a child window would be polished with the
        // row, for a menu that most rows never open. It is styled when it first opens.
        m_moveMenu = std::make_unique<QMenu>();
        QMenu *menu = m_moveMenu.get();
        connect(menu, &QMenu::aboutToShow, this, &DocumentRow::showMoveTargets);
        m_move->setMenu(menu);
        layout->addWidget(m_move);
    }
    m_remove = iconButton(QStringLiteral("close"), QStringLiteral("Remove"), QStringLiteral("removeButton"), this);
    connect(m_remove, &QToolButton::clicked, this, &DocumentRow::removePressed);
    layout->addWidget(m_remove);
    // Placed before anything is polished, so nothing is styled twice.
    if (parent)
        setParent(parent);
    m_icon->setIcon(QStringLiteral("description"), QColor::fromRgba(theme::muted), devicePixelRatioF());
}

DocumentRow::~DocumentRow() = default;

void DocumentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_icon->paint(painter);
}

QString DocumentRow::subtitleOf(const DocEntry &entry)
{
    QStringList parts;
    if (entry.pending)
        parts << QStringLiteral("Will upload on save");
    if (const QString size = formatBytes(entry.sizeBytes); !size.isEmpty())
        parts << size;
    return parts.join(QStringLiteral(" · "));
}

void DocumentRow::bind(const DocEntry &entry, bool enabled)
{
    m_entry = entry;
    m_title->setFullText(entry.name);
    const QString subtitle = subtitleOf(entry);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    for (QToolButton *button : {m_open, m_move, m_remove}) {
        if (button)
            button->setEnabled(enabled);
    }
}

void DocumentRow::setMoveTargets(const QList<UploadBox::MoveTarget> &targets, quint64 revision)
{
    if (!m_move || m_targetsRevision == revision)
        return;
    m_targetsRevision = revision;
    // A trip of many stays gives every row as many entries: they are made when the menu opens, so
    // that a row made or shown again on a scroll step costs the same however many stays there are.
    m_wanted = targets;
    m_menuStale = true;
    if (m_move->menu()->isVisible())
        showMoveTargets();
}

void DocumentRow::showMoveTargets()
{
    if (!m_menuStale)
        return;
    m_menuStale = false;
    const QList<UploadBox::MoveTarget> &targets = m_wanted;
    // The entries are changed in place: the targets of two sections differ in a few places only
    // (each leaves out its own stay). Each entry is compared with the target it shows, kept beside
    // it, rather than with its action.
    QMenu *menu = m_move->menu();
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const UploadBox::MoveTarget &target = targets[i];
        QAction *action = i < actions.size() ? actions[i] : nullptr;
        if (!action) {
            action = menu->addAction(u"Move to " + target.label);
            connect(action, &QAction::triggered, this, [this, action] { Q_EMIT movePicked(action->data().toString()); });
            action->setData(target.value);
            continue;
        }
        const UploadBox::MoveTarget &shown = m_targets[i];
        if (shown.label != target.label)
            action->setText(u"Move to " + target.label);
        if (shown.value != target.value)
            action->setData(target.value);
    }
    for (qsizetype i = targets.size(); i < actions.size(); ++i)
        delete actions[i];
    m_targets = targets;
}
