/*
 * Shows queued messages one at a time, with m_showing telling whether the bar is busy.
 * showMessage() queues a message and starts it only when the bar is idle; the timer, or a caller,
 * then ends it through dismissCurrent(), which moves on to the next. The bar places itself over
 * its parent, and the free functions reach it through the navigator around a widget.
 */
#include "platform/ui/snackbarhost.h"

#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSnack, "roamwell.ui.snackbar")

namespace ui {

SnackBarHost::SnackBarHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_StyledBackground);
    // It only informs: a click on it goes to the control beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    row->addWidget(m_label);
    // A plain look that the theme's style sheet refines.
    setStyleSheet(QStringLiteral("ui--SnackBarHost { background: #322F35; border-radius: 8px; }"
                                 "QLabel#snackBarText { color: #F5EFF7; font-size: 14px; }"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarHost::dismissCurrent);
    hide();
}

SnackBarHost *SnackBarHost::of(const QWidget *context)
{
    if (!context || !Navigator::isMounted(context))
        return nullptr;
    if (auto *nav = Navigator::of(context))
        return nav->snackBars();
    return nullptr;
}

void SnackBarHost::showMessage(const QString &text, std::chrono::milliseconds duration)
{
    m_queue.push_back(Message{text, duration});
    // While a message is on screen the new one just waits; dismissCurrent() gets to it in order of
    // arrival.
    if (!m_showing)
        showNext();
}

void SnackBarHost::dismissCurrent()
{
    if (!m_showing)
        return;
    // A caller may end the message before its time is up, so the timer can still be running here.
    m_timer.stop();
    m_showing = false;
    // Takes the text out for the signal, so that currentText() is already empty when
    // messageHidden() is emitted.
    const QString text = std::exchange(m_current, QString());
    hide();
    Q_EMIT messageHidden(text);
    showNext();
}

void SnackBarHost::showNext()
{
    if (m_queue.empty())
        return;
    Message next = std::move(m_queue.front());
    m_queue.pop_front();
    // Must be set before relayout(), which does nothing while no message is showing.
    m_showing = true;
    m_current = next.text;
    m_currentDuration = next.duration;
    // The text goes in before relayout(), since the height is measured from it.
    m_label->setText(next.text);
    relayout();
    show();
    // The bar overlaps its sibling widgets, so it has to be lifted above any that were stacked
    // later.
    raise();
    m_timer.start(next.duration);
    Q_EMIT messageShown(m_current);
}

void SnackBarHost::relayout()
{
    // A hidden bar is placed when it is next shown; measuring its text earlier would load the
    // fonts before the first frame needs any.
    QWidget *area = parentWidget();
    if (!area || !m_showing)
        return;
    const int margin = 16;
    // At most 640 wide with 16 free on each side: a parent 1000 wide gives 640 at x = 180, one 360
    // wide gives 328 at x = 16.
    const int width = qMin(area->width() - 2 * margin, 640);
    if (width <= 0)
        return;
    // The label wraps, so the height depends on the width just chosen; the size hint alone would
    // not account for it.
    const int wanted = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    const int height = qMax(48, wanted);
    // In a parent 800 high, a bar of the least height, 48, starts at y = 736 and leaves the margin
    // of 16 below it.
    setGeometry((area->width() - width) / 2, area->height() - height - margin, width, height);
}

void showSnackBar(const QWidget *context, const QString &text)
{
    if (auto *host = SnackBarHost::of(context))
        host->showMessage(text);
    else
        qCDebug(lcSnack) << "snack bar dropped: its page is gone";
}

void showSnackBar(const QWidget *context, const QString &text, std::chrono::milliseconds duration)
{
    if (auto *host = SnackBarHost::of(context))
        host->showMessage(text, duration);
    else
        qCDebug(lcSnack) << "snack bar dropped: its page is gone";
}

} // namespace ui
