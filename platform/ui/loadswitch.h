#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace ui {

class Spinner;

// Shows, by precedence, a centred spinner while loading, else an error text with "Retry", else
// its content. The error text is plain text.
class LoadSwitch final : public QWidget
{
    Q_OBJECT
public:
    explicit LoadSwitch(QWidget *content = nullptr, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    void setState(bool loading, const std::optional<QString> &error);
    void showLoading() { setState(true, std::nullopt); }
    void showError(const QString &text) { setState(false, text); }
    void showContent() { setState(false, std::nullopt); }

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

Q_SIGNALS:
    void retryRequested();

private:
    // The error page is made when there is an error to show: most loads never need it.
    void makeErrorPage();

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_content = nullptr;
    bool m_loading = true;
    std::optional<QString> m_error;
};

} // namespace ui
