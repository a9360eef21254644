#pragma once

#include "platform/ui/completion.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QVariant>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {

// A window-modal dialog or bottom sheet whose answer is awaited with run(): the value given to
// finish(), or nothing when it is dismissed (Escape, the window's close button, dismiss()).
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

    void finish(const QVariant &value);
    void dismiss();
    Kind kind() const { return m_kind; }

    // Opens the modal and completes when it closes.
    QCoro::Task<std::optional<QVariant>> run();

    void done(int code) override;

private:
    static QWidget *hostFor(QWidget *context);

    Kind m_kind;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QWidget *m_content = nullptr;
    std::optional<QVariant> m_value;
    Completion<QVariant> m_done;
};

// Shorthands over Modal for a content widget built by the caller.
QCoro::Task<std::optional<QVariant>> showModalSheet(QWidget *context, QWidget *content);
QCoro::Task<std::optional<QVariant>> showModalDialog(QWidget *context, const QString &title, QWidget *content);

} // namespace ui
