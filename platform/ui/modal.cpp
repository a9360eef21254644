#include "platform/ui/modal.h"

#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

Modal::Modal(QWidget *context, Kind kind) : QDialog(hostFor(context)), m_kind(kind)
{
    setObjectName(kind == Kind::Sheet ? QStringLiteral("modalSheet") : QStringLiteral("modalDialog"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSizeGripEnabled(false);
    if (QWidget *w = context ? context->window() : nullptr)
        setWindowTitle(w->windowTitle());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(16);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("modalTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->hide();
    outer->addWidget(m_title);

    if (kind == Kind::Sheet) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("modalScroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(m_scroll, 1);
    } else {
        m_body = new QVBoxLayout;
        m_body->setContentsMargins(0, 0, 0, 0);
        outer->addLayout(m_body, 1);
    }

    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    outer->addLayout(m_actions);
}

Modal::~Modal()
{
    m_done.abandon();
}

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
}

QPushButton *Modal::addButton(const QString &label, ActionStyle style)
{
    auto *button = new QPushButton(label, this);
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

void Modal::finish(const QVariant &value)
{
    m_value = value;
    accept();
}

void Modal::dismiss()
{
    m_value.reset();
    reject();
}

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
    if (m_kind == Kind::Sheet) {
        if (QWidget *w = parentWidget() ? parentWidget()->window() : nullptr) {
            const int width = qMin(qMax(w->width() - 32, 360), 640);
            const int height = qMax(w->height() * 9 / 10, 200);
            resize(width, qMin(height, qMax(sizeHint().height(), 320)));
        }
    }
    open();
    QPointer<Modal> self(this);
    auto done = m_done;
    auto result = co_await done;
    if (self)
        self->deleteLater();
    co_return result;
}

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
