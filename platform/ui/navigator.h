#pragma once

#include "platform/ui/completion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace ui {

class SnackBarHost;

// One entry of a navigator's stack, as popUntil's test sees it.
struct RouteInfo
{
    QString name;
    int index = 0;
    QWidget *page = nullptr;
    bool isFirst() const { return index == 0; }
};

// The page stack of a window. The first route is the home; pages pushed above it cover it until
// they are popped. Only the top page is visible. A push can be awaited for the value the page is
// popped with; it gives nothing when the page goes without a value (popUntil, back button).
// Popped pages are deleted; code that awaited something inside one must check it is still there.
class Navigator final : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds this widget (the nearest one up the parent chain, across dialogs).
    static Navigator *of(const QWidget *widget);
    // False once the widget's page has been popped or replaced, even before it is deleted.
    static bool isMounted(const QWidget *widget);

    // Puts the page as the first route. With pages open above, it is swapped in beneath them and
    // shows when they are popped. The previous home is deleted.
    void setHome(QWidget *page);
    QWidget *home() const;

    // Shows the page above the current one; completes when it is popped.
    QCoro::Task<std::optional<QVariant>> push(QWidget *page, const QString &name = QString());
    // The same without a result to wait for.
    void open(QWidget *page, const QString &name = QString());

    // Closes the top page (never the first route); false when there was nothing to pop.
    bool pop();
    bool pop(const QVariant &result);
    // Closes the given page when it is the top one (a page's own back button).
    bool popPage(QWidget *page, std::optional<QVariant> result = std::nullopt);
    // Pops until `done` holds for the top route or only the first route is left.
    void popUntil(const std::function<bool(const RouteInfo &)> &done);
    // Pops until the top route has this name, or down to the first route when none has it.
    void popUntilNamed(const QString &name);
    void popToFirst();

    int depth() const { return int(m_routes.size()); }
    QWidget *currentPage() const;
    QString currentRouteName() const;
    QList<RouteInfo> routes() const;
    bool canPop() const { return m_routes.size() > 1; }

    SnackBarHost *snackBars() const { return m_snackBars; }

Q_SIGNALS:
    void currentChanged(QWidget *page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Route
    {
        QPointer<QWidget> page;
        QString name;
        Completion<QVariant> done;
    };

    Completion<QVariant> pushRoute(QWidget *page, const QString &name);
    void popTop(std::optional<QVariant> result);
    void retire(QWidget *page);
    void showTop(QWidget *previous);

    QList<Route> m_routes;
    SnackBarHost *m_snackBars = nullptr;
};

} // namespace ui
