#pragma once

#include "platform/ui/completion.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QVariant>

#include <functional>
#include <optional>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {

// A modal dialog or bottom sheet whose answer is awaited with run(): the value given to
// finish(), or nothing when it is dismissed (Escape, a click on the scrim, dismiss()).
// It lies over the whole page that opens it as a dimming scrim with its panel on top: a sheet
// rises from the bottom edge, a dialog sits in the middle, each as tall as its content up to
// most of the page, with the action row always in view below the scrolling body. While it is
// open the page beneath takes no input and Tab stays inside it; the first field has the focus.
// It deletes itself once the awaiting code has resumed, so that code may still read the
// content's fields right after the await (not after a further co_await).
class Modal final : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Dialog, Sheet };
    enum class ActionStyle { Text, Filled, Destructive };

    // `context` is the widget that opens it; the modal lives on that widget's page (or inside
    // the dialog that holds it) and goes away with it.
    explicit Modal(QWidget *context, Kind kind = Kind::Dialog);
    ~Modal() override;

    // The modal that holds this widget, if any.
    static Modal *of(const QWidget *widget);
    // Marks a button built inside a content widget as one of the modal's actions: setContent()
    // moves it into the action row, which stays in view below the scrolling body (a destructive
    // one to the row's start).
    static void markAsAction(QPushButton *button);

    void setTitle(const QString &title);
    // The body; a sheet's body scrolls when it is taller than the window allows.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // A button in the bottom row that closes the modal with `value`.
    QPushButton *addAction(const QString &label, const QVariant &value, ActionStyle style = ActionStyle::Text);
    // A button in the bottom row with no action of its own; the caller connects it.
    QPushButton *addButton(const QString &label, ActionStyle style = ActionStyle::Text);
    // A button in the bottom row that dismisses the modal (no value).
    QPushButton *addDismissAction(const QString &label);

    // Runs before the modal closes with a value; false keeps it open (the check says why).
    void setCloseCheck(std::function<bool(const QVariant &value)> check) { m_closeCheck = std::move(check); }
    void finish(const QVariant &value);
    void dismiss();
    Kind kind() const { return m_kind; }

    // Opens the modal and completes when it closes.
    QCoro::Task<std::optional<QVariant>> run();

    void done(int code) override;

    // The panel that carries the title, the body and the action row.
    QFrame *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static QWidget *hostFor(QWidget *context);
    // Covers the host and puts the panel in place at the height its content asks for.
    void relayout();
    int panelHeightFor(int width) const;
    void focusFirstField();

    Kind m_kind;
    QFrame *m_panel = nullptr;
    QVBoxLayout *m_outer = nullptr;
    bool m_relayoutQueued = false;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QWidget *m_content = nullptr;
    std::optional<QVariant> m_value;
    std::function<bool(const QVariant &)> m_closeCheck;
    Completion<QVariant> m_done;
};

// Shorthands over Modal for a content widget built by the caller.
QCoro::Task<std::optional<QVariant>> showModalSheet(QWidget *context, QWidget *content);
QCoro::Task<std::optional<QVariant>> showModalDialog(QWidget *context, const QString &title, QWidget *content);

} // namespace ui
