#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>

namespace ui {

// The snack-bar area at the foot of a navigator's pages. Messages queue: each shows for its
// duration, then the next one follows. Text is always shown as plain text.
class SnackBarHost final : public QWidget
{
    Q_OBJECT
public:
    // How long a message shows unless its caller asks for another time.
    static constexpr std::chrono::milliseconds kStandardDuration{4000};

    explicit SnackBarHost(QWidget *parent = nullptr);

    // The host of the navigator that holds `context`; none once the context's page is gone.
    static SnackBarHost *of(const QWidget *context);

    void showMessage(const QString &text, std::chrono::milliseconds duration);
    void showMessage(const QString &text) { showMessage(text, m_standardDuration); }

    // Tests shorten the standard duration to keep their runs quick.
    void setStandardDuration(std::chrono::milliseconds duration) { m_standardDuration = duration; }
    std::chrono::milliseconds standardDuration() const { return m_standardDuration; }

    // The message on screen now (empty when none) and how long it stays.
    QString currentText() const { return m_current; }
    std::chrono::milliseconds currentDuration() const { return m_currentDuration; }
    int pendingCount() const { return int(m_queue.size()); }
    // Ends the message on screen now; the next queued one follows.
    void dismissCurrent();

    void relayout();

Q_SIGNALS:
    void messageShown(const QString &text);
    void messageHidden(const QString &text);

private:
    struct Message
    {
        QString text;
        std::chrono::milliseconds duration;
    };
    void showNext();

    QLabel *m_label = nullptr;
    QTimer m_timer;
    std::deque<Message> m_queue;
    QString m_current;
    std::chrono::milliseconds m_currentDuration{0};
    std::chrono::milliseconds m_standardDuration = kStandardDuration;
    bool m_showing = false;
};

// Queues a snack bar on the page of `context`; dropped silently when that page is gone.
void showSnackBar(const QWidget *context, const QString &text);
void showSnackBar(const QWidget *context, const QString &text, std::chrono::milliseconds duration);

} // namespace ui
