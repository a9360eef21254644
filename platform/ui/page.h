#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ui {

class Spinner;

// The frame of a full page: a title bar (back button when the page can go back, title, actions),
// an optional part under the title bar, the body, and a floating button at the bottom right.
// A refresh handler adds a refresh button and the F5 / Ctrl+R keys; it stands in for
// pull-to-refresh and shows a spinner while the handler runs.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);
    ~Page() override;

    void setTitle(const QString &title);
    QString title() const;
    void setTitleBarVisible(bool visible);

    // An icon button at the right of the title bar, run by the action.
    QToolButton *addTitleAction(QAction *action);
    // Any widget at the right of the title bar (a text button, a menu).
    void addTitleWidget(QWidget *widget);
    // The part under the title bar (the trip-home bar of trip screens).
    void setTitleBottom(QWidget *bottom);

    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }

    void setFloatingButton(QAbstractButton *button);
    QAbstractButton *floatingButton() const { return m_fab; }

    using RefreshHandler = std::function<QCoro::Task<void>()>;
    void setRefreshHandler(RefreshHandler handler);
    // Runs the refresh handler as the refresh button would; ignored while one is running.
    void refresh();
    bool isRefreshing() const { return m_refreshing; }

    // True when the page is not shown yet: `again` then runs when it is (a later call replaces
    // one still waiting). Content made for a page once it is in its window is styled once, not
    // made off-screen and styled all over again when the navigator shows the page.
    bool waitUntilShown(std::function<void()> again);

Q_SIGNALS:
    void refreshFinished();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> runRefresh();
    void placeFloatingButton();
    void updateBackButton();

    QWidget *m_titleBar = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_bottom = nullptr;
    QWidget *m_bodyArea = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
    QAbstractButton *m_fab = nullptr;
    RefreshHandler m_refreshHandler;
    QToolButton *m_refreshButton = nullptr;
    Spinner *m_refreshSpinner = nullptr;
    bool m_refreshing = false;
    std::function<void()> m_whenShown;
};

} // namespace ui
