/*
 * Keeps the spinner, error and content pages in one stacked layout and lets setState() choose the
 * visible one from the stored loading flag and error. Changing the content runs the same choice
 * again, so a new widget never covers a spinner or an error still in force. The Retry button only
 * emits retryRequested(); the state stays as it is until the owner sets another.
 */
#include "platform/ui/loadswitch.h"

#include "platform/ui/icons.h"
#include "platform/ui/spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace ui {

LoadSwitch::LoadSwitch(QWidget *content, QWidget *parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);

    m_loadingPage = new QWidget(this);
    auto *loading = new QVBoxLayout(m_loadingPage);
    auto *spinner = new Spinner(m_loadingPage);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    if (content)
        setContent(content);
    setState(true, std::nullopt);
}

// Safe to call on every error: the page is built once, and later errors only replace its text.
void LoadSwitch::makeErrorPage()
{
    if (m_errorPage)
        return;
    m_errorPage = new QWidget(this);
    auto *error = new QVBoxLayout(m_errorPage);
    error->setContentsMargins(24, 24, 24, 24);
    error->setSpacing(0);
    error->addStretch(1);
    auto *glyph = new QLabel(m_errorPage);
    glyph->setPixmap(iconPixmap(QStringLiteral("cloud_off"), 44, palette().color(QPalette::PlaceholderText),
                                devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    error->addWidget(glyph);
    error->addSpacing(12);
    m_errorText = new QLabel(m_errorPage);
    m_errorText->setObjectName(QStringLiteral("loadErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    error->addWidget(m_errorText);
    error->addSpacing(12);
    auto *retry = new QPushButton(QStringLiteral("Retry"), m_errorPage);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("variant", QStringLiteral("filled"));
    connect(retry, &QPushButton::clicked, this, &LoadSwitch::retryRequested);
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch(1);
    // In the place it would have had among the pages, between the spinner and the content.
    m_stack->insertWidget(1, m_errorPage);
}

void LoadSwitch::setContent(QWidget *content)
{
    // Setting the same widget again must stop here, or it would be scheduled for deletion below
    // while still in use.
    if (m_content == content)
        return;
    if (m_content) {
        m_stack->removeWidget(m_content);
        // The switch owns its content: the replaced widget is deleted, but only once control
        // returns to the event loop.
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_stack->addWidget(content);
    setState(m_loading, m_error);
}

// Loading wins when an error is given too, though the error is still stored. With neither and no
// content set, the page shown before stays.
void LoadSwitch::setState(bool loading, const std::optional<QString> &error)
{
    m_loading = loading;
    m_error = error;
    if (loading) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (error) {
        makeErrorPage();
        m_errorText->setText(*error);
        m_stack->setCurrentWidget(m_errorPage);
    } else if (m_content) {
        m_stack->setCurrentWidget(m_content);
    }
}

} // namespace ui
