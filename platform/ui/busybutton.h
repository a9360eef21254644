#pragma once

#include <QPushButton>

namespace ui {

class Spinner;

// A filled button that, while busy, is disabled and shows a small white spinner in place of its
// label; without a spinner it is only disabled.
class BusyButton final : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Buttons that show no spinner while busy (they are only disabled).
    void setShowsSpinner(bool shows) { m_showsSpinner = shows; }
    bool isShowingSpinner() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Spinner *m_spinner = nullptr;
    QString m_label;
    bool m_busy = false;
    bool m_showsSpinner = true;
};

} // namespace ui
