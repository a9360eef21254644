/*
 * Lays out a page as a column of title bar, optional bottom part and body area, with a floating
 * button placed over the body by hand. Some work waits for the show event, which looks up the
 * page's place in the navigator to decide on the back button, places the floating button and runs
 * the callback left with waitUntilShown(). Refreshing runs as a coroutine guarded by m_refreshing,
 * which swaps the refresh button for a spinner until the handler is done.
 */
#include "platform/ui/page.h"

#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spinner.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

Q_LOGGING_CATEGORY(lcPage, "roamwell.ui.page")

namespace ui {

Page::Page(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("pageTitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setMinimumHeight(64);
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(4);

    m_back = new QToolButton(m_titleBar);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setIcon(icon(QStringLiteral("arrow_back")));
    m_back->setIconSize(QSize(24, 24));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAutoRaise(true);
    m_back->hide();
    // The navigator is looked up at the click, as the page may be made before it is put into one.
    // popPage() does nothing unless this page is on top.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (auto *nav = Navigator::of(this))
            nav->popPage(this);
    });
    bar->addWidget(m_back);

    m_title = new QLabel(m_titleBar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setTextFormat(Qt::PlainText);
    // An ignored width hint keeps a long title from widening the page; the stretch below gives it
    // the room the buttons leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addSpacing(8);
    bar->addWidget(m_title, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(4);
    bar->addLayout(m_actions);
    m_column->addWidget(m_titleBar);

    m_bodyArea = new QWidget(this);
    m_bodyArea->setObjectName(QStringLiteral("pageBodyArea"));
    m_bodyLayout = new QVBoxLayout(m_bodyArea);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyArea->installEventFilter(this);
    m_column->addWidget(m_bodyArea, 1);
}

Page::~Page() = default;

void Page::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString Page::title() const
{
    return m_title->text();
}

void Page::setTitleBarVisible(bool visible)
{
    m_titleBar->setVisible(visible);
}

QToolButton *Page::addTitleAction(QAction *action)
{
    auto *button = new QToolButton(m_titleBar);
    button->setDefaultAction(action);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (!action->parent())
        action->setParent(this);
    m_actions->addWidget(button);
    // A page still being made shows the button with itself: shown (and so styled) now, the button
    // would be styled all over again once the navigator takes the page into its window.
    if (m_titleBar->isVisible())
        button->show();
    return button;
}

void Page::addTitleWidget(QWidget *widget)
{
    m_actions->addWidget(widget);
}

void Page::setTitleBottom(QWidget *bottom)
{
    if (m_bottom)
        m_bottom->deleteLater();
    m_bottom = bottom;
    if (bottom) {
        bottom->setParent(this);
        m_column->insertWidget(1, bottom);
    }
}

void Page::setBody(QWidget *body)
{
    if (m_body && m_body != body)
        m_body->deleteLater();
    m_body = body;
    if (body)
        m_bodyLayout->addWidget(body);
    // The newly added body lies above its older siblings, so the button is lifted back over it.
    if (m_fab)
        m_fab->raise();
}

void Page::setFloatingButton(QAbstractButton *button)
{
    if (m_fab && m_fab != button)
        m_fab->deleteLater();
    m_fab = button;
    if (button) {
        button->setParent(m_bodyArea);
        button->setProperty("variant", QStringLiteral("floating"));
        // A page still being made shows and places the button when it is shown itself: styled and
        // measured now, the button would be styled all over again once the navigator takes the
        // page into its window.
        if (isVisible()) {
            button->show();
            placeFloatingButton();
        }
    }
}

void Page::placeFloatingButton()
{
    if (!m_fab)
        return;
    m_fab->adjustSize();
    // At least 56 by 56, and 16 from the right and bottom edges: in a body area of 400 by 600, a
    // hint of 120 by 48 gives a 120 by 56 button at (264, 528).
    const QSize size = m_fab->sizeHint().expandedTo(QSize(56, 56));
    m_fab->setGeometry(m_bodyArea->width() - size.width() - 16, m_bodyArea->height() - size.height() - 16,
                       size.width(), size.height());
    m_fab->raise();
}

void Page::setRefreshHandler(RefreshHandler handler)
{
    // Read before the move: while a handler is already held, a new one only takes its place, and
    // the existing button, keys and spinner stay.
    const bool first = !m_refreshHandler;
    m_refreshHandler = std::move(handler);
    if (!first)
        return;
    auto *action = new QAction(icon(QStringLiteral("refresh")), QStringLiteral("Refresh"), this);
    action->setObjectName(QStringLiteral("refreshAction"));
    action->setShortcuts({QKeySequence(QKeySequence::Refresh), QKeySequence(Qt::CTRL | Qt::Key_R)});
    // The keys work only while the focus is in this page, so pages stacked in the same window do
    // not compete for them. The action must be added to the page for that.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, &Page::refresh);
    m_refreshButton = addTitleAction(action);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshSpinner = new Spinner(22, QColor(), m_titleBar);
    m_refreshSpinner->setObjectName(QStringLiteral("refreshSpinner"));
    m_refreshSpinner->hide();
    m_actions->addWidget(m_refreshSpinner);
}

void Page::refresh()
{
    if (!m_refreshHandler || m_refreshing)
        return;
    runRefresh();
}

QCoro::Task<void> Page::runRefresh()
{
    // Set before the first suspension, so that a second refresh() is turned away at once.
    m_refreshing = true;
    m_refreshButton->hide();
    m_refreshSpinner->show();
    QPointer<Page> self(this);
    // Copy the handler: it may be replaced while it runs.
    const RefreshHandler handler = m_refreshHandler;
    try {
        co_await handler();
    } catch (const std::exception &e) {
        // Handlers report their own failures; one that escapes must not stop the spinner forever.
        qCWarning(lcPage) << "refresh failed:" << e.what();
    }
    // The page may have been deleted while the handler ran, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    // Cleared before the signal, so that a slot on refreshFinished() can start the next refresh. A
    // caught failure ends here too.
    m_refreshing = false;
    m_refreshSpinner->hide();
    m_refreshButton->show();
    Q_EMIT refreshFinished();
}

void Page::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateBackButton();
    placeFloatingButton();
    // Emptied before the call, so that it runs once and not at every later show.
    if (auto again = std::exchange(m_whenShown, {}))
        again();
}

bool Page::waitUntilShown(std::function<void()> again)
{
    // A page covered by another is hidden and waits as well. When this returns false, `again` is
    // dropped and the caller goes on by itself.
    if (isVisible())
        return false;
    m_whenShown = std::move(again);
    return true;
}

void Page::updateBackButton()
{
    const Navigator *nav = Navigator::of(this);
    bool above = false;
    if (nav) {
        const auto routes = nav->routes();
        for (const auto &r : routes) {
            if (r.page == this)
                above = !r.isFirst();
        }
    }
    m_back->setVisible(above);
}

bool Page::eventFilter(QObject *watched, QEvent *event)
{
    // A resize moves the corner the button is pinned to, and a layout request can mean that a
    // child's size hint changed.
    if (watched == m_bodyArea && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeFloatingButton();
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
