/*
 * Shows content in a panel, over its host page or in a window of its own, and hands the chosen
 * value to a waiting coroutine. The constructor picks the form once, and later code tells the two
 * apart with isWindow(). Content, title and buttons go in first; then run() lays out, opens and
 * waits on m_done. A button that carries a value goes through finish(), a dismissal through
 * dismiss(), and both end in done(), which settles m_done. Panel size is recomputed by relayout()
 * on showing, on a host resize and when the content's layout changes.
 */
#include "platform/ui/modal.h"

#include "platform/ui/buttons.h"
#include "platform/ui/navigator.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ui {

namespace {

// The share of the page's height that a modal may take at most.
constexpr int kMaxHeightPercent = 92;
constexpr int kSheetMaxWidth = 640;
constexpr int kDialogMaxWidth = 560;

// isVisibleTo asks whether the widget would show along with its window, so it also works before
// the window is on screen. A widget with a focus proxy is passed over, since setFocus would land
// on the proxy instead.
bool takesTabFocus(const QWidget *w)
{
    return w->isEnabled() && w->isVisibleTo(w->window()) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
           && !w->focusProxy();
}

// A widget the user types or chooses a value in, as opposed to a button.
bool isField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QTextEdit *>(w);
}

} // namespace

Modal::Modal(QWidget *context, Kind kind) : QDialog(hostFor(context)), m_kind(kind)
{
    setObjectName(kind == Kind::Sheet ? QStringLiteral("modalSheet") : QStringLiteral("modalDialog"));
    // The modal must outlive its closing: run() schedules the deletion itself once the result has
    // arrived.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSizeGripEnabled(false);
    if (QWidget *w = context ? context->window() : nullptr)
        setWindowTitle(w->windowTitle());
    // The modal itself holds the focus when its content has no field, so Escape still reaches it.
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("modalPanel"));
    m_panel->setAutoFillBackground(true);
    m_panel->setAttribute(Qt::WA_StyledBackground);

    if (QWidget *host = parentWidget(); host && host->isVisible()) {
        // Inside the host window, over its page: a scrim with the panel on it.
        setWindowFlags(Qt::Widget);
        // Resizes of the host reach eventFilter this way; no layout ties the scrim to the page's
        // size.
        host->installEventFilter(this);
    } else {
        // No page on screen to lie over: a window of its own that is the panel.
        setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        auto *frame = new QVBoxLayout(this);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(m_panel);
    }

    m_outer = new QVBoxLayout(m_panel);
    m_outer->setContentsMargins(24, 24, 24, 20);
    m_outer->setSpacing(16);

    m_title = new QLabel(m_panel);
    m_title->setObjectName(QStringLiteral("modalTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->hide();
    m_outer->addWidget(m_title);

    // Only a sheet gets m_scroll and only a dialog gets m_body; setContent and panelHeightFor test
    // m_scroll to tell which.
    if (kind == Kind::Sheet) {
        m_scroll = new QScrollArea(m_panel);
        m_scroll->setObjectName(QStringLiteral("modalScroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_outer->addWidget(m_scroll, 1);
    } else {
        m_body = new QVBoxLayout;
        m_body->setContentsMargins(0, 0, 0, 0);
        m_outer->addLayout(m_body, 1);
    }

    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    // The stretch keeps what is added after it at the right edge; inserting at index 0 puts a
    // button left of it.
    m_actions->addStretch(1);
    m_outer->addLayout(m_actions);
}

Modal::~Modal()
{
    // Covers a modal destroyed while still open, for instance along with its host, which never
    // gets to done().
    m_done.abandon();
}

// Walks up from the context, itself included, and stops at the first dialog or direct child of a
// Navigator. With neither, the context's window is the host; a null context gives no host.
QWidget *Modal::hostFor(QWidget *context)
{
    // Nested modals sit on the modal that opens them; others on the page of their context, so
    // that they close when that page does.
    QWidget *page = nullptr;
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (qobject_cast<QDialog *>(w))
            return w;
        if (qobject_cast<Navigator *>(w->parentWidget())) {
            page = w;
            break;
        }
    }
    if (page)
        return page;
    return context ? context->window() : nullptr;
}

Modal *Modal::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *m = qobject_cast<Modal *>(const_cast<QWidget *>(w)))
            return m;
    }
    return nullptr;
}

// Only sets a property, which setContent reads once, so a button must be marked before its content
// is handed over.
void Modal::markAsAction(QPushButton *button)
{
    button->setProperty("modalAction", true);
}

namespace {

// Searches nested layouts depth first and stops at the first match. Deleting the taken item frees
// the layout's entry, not the widget; a null layout gives false.
bool takeFromLayout(QLayout *layout, QWidget *widget)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            delete layout->takeAt(i);
            return true;
        }
        if (item->layout() && takeFromLayout(item->layout(), widget))
            return true;
    }
    return false;
}

} // namespace

void Modal::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void Modal::setContent(QWidget *content)
{
    m_content = content;
    if (m_scroll) {
        m_scroll->setWidget(content);
    } else {
        m_body->addWidget(content);
    }
    // A body that grows or shrinks (a section shown, a row added) resizes the panel.
    content->installEventFilter(this);
    // Marked buttons move from the content to the action row, so in a sheet they stay in view
    // while the content scrolls. Destructive ones go left of the stretch: Cancel, Delete
    // (destructive), Save becomes Delete at the left, Cancel and Save at the right.
    for (QPushButton *button : content->findChildren<QPushButton *>()) {
        if (!button->property("modalAction").toBool())
            continue;
        if (QWidget *holder = button->parentWidget())
            takeFromLayout(holder->layout(), button);
        if (button->property("variant").toString() == QLatin1String("destructive"))
            m_actions->insertWidget(0, button);
        else
            m_actions->addWidget(button);
    }
}

QPushButton *Modal::addButton(const QString &label, ActionStyle style)
{
    auto *button = new QPushButton(literalText(label), m_panel);
    switch (style) {
    case ActionStyle::Text:
        button->setProperty("variant", QStringLiteral("text"));
        break;
    case ActionStyle::Filled:
        button->setProperty("variant", QStringLiteral("filled"));
        break;
    case ActionStyle::Destructive:
        button->setProperty("variant", QStringLiteral("destructive"));
        break;
    }
    // Push buttons inside a dialog are auto-default unless told otherwise, and Enter in a field
    // could then press one.
    button->setAutoDefault(false);
    m_actions->addWidget(button);
    return button;
}

QPushButton *Modal::addAction(const QString &label, const QVariant &value, ActionStyle style)
{
    auto *button = addButton(label, style);
    connect(button, &QPushButton::clicked, this, [this, value] { finish(value); });
    return button;
}

QPushButton *Modal::addDismissAction(const QString &label)
{
    auto *button = addButton(label, ActionStyle::Text);
    connect(button, &QPushButton::clicked, this, &Modal::dismiss);
    return button;
}

// A close check that returns false leaves the modal open and m_value as it was. The value is
// stored before accept(), because accept() runs done(), which reads it.
void Modal::finish(const QVariant &value)
{
    if (m_closeCheck && !m_closeCheck(value))
        return;
    m_value = value;
    accept();
}

// Does not ask the close check, so a dismissal cannot be refused by it.
void Modal::dismiss()
{
    m_value.reset();
    reject();
}

// Accepting, rejecting and Escape all arrive here. The base call comes first, so the dialog is
// hidden before m_done is settled. An accept() that did not come through finish() has no value and
// counts as abandoned.
void Modal::done(int code)
{
    QDialog::done(code);
    if (code == QDialog::Accepted && m_value)
        m_done.complete(*m_value);
    else
        m_done.abandon();
}

QCoro::Task<std::optional<QVariant>> Modal::run()
{
    relayout();
    open();
    // The modal may be destroyed during the wait, so the coroutine awaits its own copy of m_done
    // and checks the guarded pointer before touching the modal again. Since it then deletes the
    // modal, run() serves for one showing.
    QPointer<Modal> self(this);
    auto done = m_done;
    auto result = co_await done;
    if (self)
        self->deleteLater();
    co_return result;
}

// Adds up what m_outer will lay out at this width. With a title of 30, content of 200 and buttons
// of 36, the sum is 44 for margins, 46 for title and spacing, 200, and 52 for spacing and buttons:
// 342. A hidden title costs neither height nor spacing.
int Modal::panelHeightFor(int width) const
{
    const QMargins margins = m_outer->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom();
    if (m_title->isVisibleTo(this))
        height += m_title->heightForWidth(inner) + m_outer->spacing();
    if (m_content) {
        // Room for the scroll bar is set aside even if none appears, so wrapped text is not
        // measured wider than it may get.
        const int scrollBar = m_scroll ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
        const int contentWidth = inner - scrollBar;
        int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(contentWidth) : -1;
        if (wanted < 0)
            wanted = m_content->sizeHint().height();
        height += qMax(wanted, m_content->minimumSizeHint().height());
    }
    height += m_outer->spacing() + m_actions->sizeHint().height();
    return height;
}

void Modal::relayout()
{
    // Cleared first, so that a layout request arriving from here on can queue another pass.
    m_relayoutQueued = false;
    QWidget *host = parentWidget();
    if (!host || isWindow()) {
        const int width = m_kind == Kind::Sheet ? kSheetMaxWidth
                                                : qMin(qMax(m_panel->sizeHint().width(), 320), kDialogMaxWidth);
        resize(width, qMin(panelHeightFor(width), 720));
        return;
    }
    setGeometry(host->rect());
    const int available = host->width();
    const int maxHeight = qMax(120, host->height() * kMaxHeightPercent / 100);
    int width = 0;
    if (m_kind == Kind::Sheet) {
        // Leaves 32 pixels of page beside the sheet, except where that would make it narrower than
        // 360 or the page: 1000 available gives 640, 500 gives 468, 380 gives 360 and 300 gives
        // 300.
        width = qMin(qMax(available - 32, qMin(available, 360)), kSheetMaxWidth);
    } else {
        const int hinted = qMax(m_panel->sizeHint().width(), 320);
        // The hinted width, held between 320 and 560, gives way to a narrow page: with 400
        // available it is at most 352, with 300 it is 280.
        width = qMin(qMin(hinted, kDialogMaxWidth), qMax(available - 48, qMin(available, 280)));
    }
    const int height = qMin(panelHeightFor(width), maxHeight);
    const int x = (available - width) / 2;
    // A sheet rests on the bottom edge of the page, a dialog is centred.
    const int y = m_kind == Kind::Sheet ? host->height() - height : (host->height() - height) / 2;
    m_panel->setGeometry(x, y, width, height);
}

bool Modal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && !isWindow() && event->type() == QEvent::Resize) {
        relayout();
    } else if (watched == m_content && event->type() == QEvent::LayoutRequest && !m_relayoutQueued) {
        // Queued and flagged, so a burst of layout requests costs one relayout, run after the
        // current event has been handled.
        m_relayoutQueued = true;
        QMetaObject::invokeMethod(this, &Modal::relayout, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

bool Modal::focusNextPrevChild(bool next)
{
    if (isWindow())
        return QDialog::focusNextPrevChild(next);
    // Tab goes round the modal's own widgets and never to the page beneath.
    QWidget *from = focusWidget() && isAncestorOf(focusWidget()) ? focusWidget() : this;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at its
    // start. Returning true even when nothing was found keeps the focus from moving on to the
    // page.
    QWidget *w = from;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (isAncestorOf(w) && takesTabFocus(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != from);
    return true;
}

void Modal::mousePressEvent(QMouseEvent *event)
{
    // A press on the scrim dismisses; one on the panel's own background does nothing.
    if (!isWindow() && !m_panel->geometry().contains(event->position().toPoint())) {
        // An accepted press is not passed on to the page under the scrim.
        event->accept();
        dismiss();
        return;
    }
    QDialog::mousePressEvent(event);
}

void Modal::paintEvent(QPaintEvent *event)
{
    if (isWindow()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Black at 82 of 255, about a third opaque, lets the page show through.
    painter.fillRect(rect(), QColor(0, 0, 0, 82));
}

void Modal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    // The host may have changed size since run() laid the panel out.
    relayout();
    focusFirstField();
}

void Modal::focusFirstField()
{
    // Follows the focus chain, not the position on screen, and passes over buttons on the way to
    // the first field.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && takesTabFocus(w) && isField(w)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    // Without a field the modal keeps the focus itself rather than hand it to a button that a
    // stray Enter would press.
    setFocus(Qt::ActiveWindowFocusReason);
}

// The sheet is given no title, so its title label stays hidden. The modal needs no deletion here,
// as run() sees to it.
QCoro::Task<std::optional<QVariant>> showModalSheet(QWidget *context, QWidget *content)
{
    auto *modal = new Modal(context, Modal::Kind::Sheet);
    modal->setContent(content);
    co_return co_await modal->run();
}

QCoro::Task<std::optional<QVariant>> showModalDialog(QWidget *context, const QString &title, QWidget *content)
{
    auto *modal = new Modal(context, Modal::Kind::Dialog);
    modal->setTitle(title);
    modal->setContent(content);
    co_return co_await modal->run();
}

} // namespace ui
