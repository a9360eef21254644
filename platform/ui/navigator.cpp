/*
 * Keeps a window's pages as a stack of routes, each pairing a page with the completion that tells
 * its opener how it ended. Pushing goes through pushRoute() and popping through popTop(), and both
 * hand over to showTop(), which shows the last route, hides the others and announces it. Pages
 * leave through retire(), which marks them ahead of their deferred deletion. The stack holds
 * guarded pointers, so a page destroyed elsewhere reads as null here.
 */
#include "platform/ui/navigator.h"

#include "platform/ui/snackbarhost.h"
#include "platform/ui/wheelguard.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QResizeEvent>

Q_LOGGING_CATEGORY(lcNavigator, "roamwell.ui.navigator")

namespace ui {
namespace {
const char *const kRetiredProperty = "ui_retired";
}

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    m_snackBars = new SnackBarHost(this);
    WheelGuard::ensureInstalled();
}

Navigator::~Navigator()
{
    // Whoever still awaits a page learns that it went without a value.
    for (auto &route : m_routes)
        route.done.abandon();
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return nullptr;
}

bool Navigator::isMounted(const QWidget *widget)
{
    if (!widget)
        return false;
    // The mark sits on the page, so the walk goes up from whatever widget inside it is asked
    // about. A widget that was never in a navigator counts as mounted.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kRetiredProperty).toBool())
            return false;
    }
    return true;
}

void Navigator::setHome(QWidget *page)
{
    if (m_routes.isEmpty()) {
        pushRoute(page, QString());
        return;
    }
    QWidget *old = m_routes.first().page;
    if (old == page)
        return;
    m_routes.first().page = page;
    page->setParent(this);
    page->setGeometry(rect());
    if (m_routes.size() == 1) {
        // showTop() hides only pages still listed in m_routes, so the replaced home stays up until
        // retire() below hides it.
        showTop(old);
    } else {
        page->hide();
    }
    if (old)
        retire(old);
}

QWidget *Navigator::home() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.first().page.data();
}

QCoro::Task<std::optional<QVariant>> Navigator::push(QWidget *page, const QString &name)
{
    // A QCoro task starts at once, so the page is on the stack when push() returns, and `name` is
    // read before the first suspension.
    auto done = pushRoute(page, name);
    co_return co_await done;
}

void Navigator::open(QWidget *page, const QString &name)
{
    pushRoute(page, name);
}

Completion<QVariant> Navigator::pushRoute(QWidget *page, const QString &name)
{
    Q_ASSERT(page);
    QWidget *previous = currentPage();
    page->setParent(this);
    page->setGeometry(rect());
    m_routes.append(Route{page, name, Completion<QVariant>()});
    showTop(previous);
    return m_routes.last().done;
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    popTop(std::nullopt);
    return true;
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    popTop(result);
    return true;
}

bool Navigator::popPage(QWidget *page, std::optional<QVariant> result)
{
    if (!canPop() || currentPage() != page)
        return false;
    popTop(std::move(result));
    return true;
}

void Navigator::popUntil(const std::function<bool(const RouteInfo &)> &done)
{
    while (canPop()) {
        const int top = int(m_routes.size()) - 1;
        // The top route is tested before it is popped. With home, a, b and c open,
        // popUntilNamed("a") pops c and b; home itself is not tested, as canPop() ends the loop
        // there.
        if (done(RouteInfo{m_routes[top].name, top, m_routes[top].page}))
            break;
        popTop(std::nullopt);
    }
}

void Navigator::popUntilNamed(const QString &name)
{
    popUntil([&name](const RouteInfo &r) { return r.name == name; });
}

void Navigator::popToFirst()
{
    popUntil([](const RouteInfo &) { return false; });
}

QWidget *Navigator::currentPage() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().page.data();
}

QString Navigator::currentRouteName() const
{
    return m_routes.isEmpty() ? QString() : m_routes.last().name;
}

QList<RouteInfo> Navigator::routes() const
{
    QList<RouteInfo> out;
    for (int i = 0; i < m_routes.size(); ++i)
        out.append(RouteInfo{m_routes[i].name, i, m_routes[i].page});
    return out;
}

void Navigator::popTop(std::optional<QVariant> result)
{
    // The route leaves the list first, so that showTop() finds the one beneath it. The completion
    // is settled last, when the stack and the visible page are already up to date for whoever
    // reacts to it.
    Route route = m_routes.takeLast();
    if (route.page)
        retire(route.page);
    showTop(route.page);
    if (result)
        route.done.complete(*result);
    else
        route.done.abandon();
}

void Navigator::retire(QWidget *page)
{
    // The page may be running one of its own slots (its back button): delete it later, but mark
    // it at once so that late results find it gone and snack bars from it are dropped.
    page->setProperty(kRetiredProperty, true);
    page->hide();
    page->deleteLater();
}

void Navigator::showTop(QWidget *previous)
{
    QWidget *top = currentPage();
    if (!top)
        return;
    const bool hadFocus = previous && previous->isAncestorOf(QApplication::focusWidget());
    top->setGeometry(rect());
    top->show();
    top->raise();
    for (const auto &route : std::as_const(m_routes)) {
        if (route.page && route.page != top)
            route.page->hide();
    }
    // Raising the page may have covered the snack bars, so they go back on top.
    m_snackBars->raise();
    // Focus moves only when the page left behind had it or nothing has it, so a field focused
    // elsewhere keeps it.
    if (hadFocus || !QApplication::focusWidget())
        top->setFocus(Qt::OtherFocusReason);
    Q_EMIT currentChanged(top);
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const auto &route : std::as_const(m_routes)) {
        if (route.page)
            route.page->setGeometry(rect());
    }
    m_snackBars->relayout();
}

} // namespace ui
