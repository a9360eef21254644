/*
 * Shows the links as rows above the two text fields and the Add button, and turns presses into
 * calls of the owner's handlers. A press on Add or on a row button goes through run(), which holds
 * the busy flag while the handler's task is under way. The list itself is not changed here: a
 * handler's effect shows once the owner calls setLinks(), which makes the rows anew. Both the busy
 * flag and the typed URL feed updateEnabled(), so it has to run after either changes and after new
 * rows are made.
 */
#include "app/screens/shared/emaillinkseditor.h"

#include "app/screens/common/messages.h"
#include "app/screens/shared/elidedlabel.h"
#include "app/screens/shared/focushint.h"
#include "app/screens/shared/sectionheading.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/textfield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr QRgb kImportedColour = 0xFF14B8A6;
constexpr QRgb kNotImportedColour = 0xFF7A736A;
} // namespace

EmailLinksEditor::EmailLinksEditor(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emailLinksEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Email links"), this));
    column->addWidget(helpLine(QStringLiteral("Guest-portal links (like a SuiteOp portal) can be imported: the app "
                                              "reads the portal page and fills in blank fields. Other links stay "
                                              "saved as import sources."),
                               this));

    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rows);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    m_label = new ui::TextField(QStringLiteral("Label"), this);
    m_label->setObjectName(QStringLiteral("linkLabelField"));
    m_url = new ui::TextField(QStringLiteral("Link URL"), this);
    m_url->setObjectName(QStringLiteral("linkUrlField"));
    new FocusHint(m_url, QStringLiteral("https://…"));
    m_url->setInputHints(Qt::ImhUrlCharactersOnly);
    fields->addWidget(m_label, 1);
    fields->addWidget(m_url, 2);
    column->addLayout(fields);

    m_add = ui::outlinedButton(QStringLiteral("Add link"), QStringLiteral("link"), this);
    m_add->setObjectName(QStringLiteral("addLinkButton"));
    column->addWidget(m_add, 0, Qt::AlignLeft);

    connect(m_url, &ui::TextField::textChanged, this, &EmailLinksEditor::updateEnabled);
    connect(m_add, &QPushButton::clicked, this, [this] { run([this]() { return addLink(); }); });
    rebuildRows();
}

// Replaces the whole list. It may be called from within a running handler: the busy flag is left
// as it is, so the new rows come up disabled until run() ends.
void EmailLinksEditor::setLinks(QList<EmailLinkEntry> links)
{
    m_links = std::move(links);
    rebuildRows();
}

// Runs one action at a time: a press that arrives while another is under way is dropped, not
// queued. The action is taken by value, so it and what it captured stay in the coroutine's frame
// across the wait.
QCoro::Task<> EmailLinksEditor::run(std::function<QCoro::Task<>()> action)
{
    if (m_busy)
        co_return;
    setBusy(true);
    // The editor can be deleted while the action waits, for instance when its sheet closes, so it
    // is touched again only through this guarded pointer.
    QPointer<EmailLinksEditor> self(this);
    try {
        co_await action();
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
    }
    if (self)
        setBusy(false);
}

// Passes on trimmed texts: "  Portal " goes out as "Portal", and a label of blanks alone as
// "Link". A failure leaves through the await to run(), which shows it.
QCoro::Task<> EmailLinksEditor::addLink()
{
    const QString typedLabel = m_label->text().trimmed();
    const QString label = typedLabel.isEmpty() ? QStringLiteral("Link") : typedLabel;
    const QString url = m_url->text().trimmed();
    // A copy, because the member goes away with the editor or may be set anew while the handler's
    // task is still waiting.
    const AddHandler onAdd = m_onAdd;
    QPointer<EmailLinksEditor> self(this);
    if (onAdd)
        co_await onAdd(label, url);
    // Reached only when the add succeeded: a failure keeps the typed texts.
    if (self) {
        m_label->setText(QString());
        m_url->setText(QString());
    }
}

void EmailLinksEditor::runEntry(const EntryHandler &handler, const EmailLinkEntry &entry)
{
    if (!handler)
        return;
    // Handler and link are copied into the action: a handler that calls setLinks() replaces the
    // list and rows that the press came from.
    run([handler, entry]() { return handler(entry); });
}

void EmailLinksEditor::setBusy(bool busy)
{
    m_busy = busy;
    updateEnabled();
}

// Add needs a URL with more than blanks in it; the row buttons depend on the busy flag alone. They
// are looked up at each call, since rows come and go.
void EmailLinksEditor::updateEnabled()
{
    m_add->setEnabled(!m_busy && !m_url->text().trimmed().isEmpty());
    const QList<QAbstractButton *> buttons = m_rows->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        button->setEnabled(!m_busy);
}

void EmailLinksEditor::rebuildRows()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // Not deleted at once: the row's own button may be the sender of what led here.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Taken out of the tree now, so that updateEnabled() below no longer finds the old
            // row's buttons among the children while its deletion is pending.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget, so each is disposed
        // of separately.
        delete item;
    }

    for (const EmailLinkEntry &entry : std::as_const(m_links)) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("linkRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 6, 0, 6);
        layout->setSpacing(12);
        auto *icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("linkIcon"));
        icon->setPixmap(entry.imported
                            ? ui::iconPixmap(QStringLiteral("mark_email_read"), 24, QColor::fromRgba(kImportedColour),
                                             devicePixelRatioF())
                            : ui::iconPixmap(QStringLiteral("mail_outline"), 24, QColor::fromRgba(kNotImportedColour),
                                             devicePixelRatioF()));
        layout->addWidget(icon);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        // Elided labels let a long label or URL shrink to the room left beside the buttons, with
        // the full text in the tool tip.
        auto *title = new ElidedLabel(entry.label, row);
        title->setObjectName(QStringLiteral("linkTitle"));
        texts->addWidget(title);
        auto *subtitle = new ElidedLabel(entry.url, row);
        subtitle->setObjectName(QStringLiteral("linkUrl"));
        subtitle->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);

        // Import is for saved links, and stays on offer after an import so it can be repeated. A
        // pending link that is not imported gets Remove alone.
        if (!entry.pending) {
            auto *import = ui::textButton(QStringLiteral("Import"), row);
            import->setObjectName(QStringLiteral("importButton"));
            // The link is captured by value, since the loop's reference points into a list that
            // setLinks() may replace before the press.
            connect(import, &QPushButton::clicked, this, [this, entry] { runEntry(m_onImport, entry); });
            layout->addWidget(import);
        }
        if (entry.imported) {
            auto *chip = new ui::Chip(QStringLiteral("Imported"), QString(), row);
            chip->setObjectName(QStringLiteral("importedChip"));
            layout->addWidget(chip);
        } else if (!entry.pending) {
            auto *mark = ui::textButton(QStringLiteral("Mark imported"), row);
            mark->setObjectName(QStringLiteral("markImportedButton"));
            connect(mark, &QPushButton::clicked, this, [this, entry] { runEntry(m_onMarkImported, entry); });
            layout->addWidget(mark);
        }
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeLinkButton"));
        remove->setIcon(ui::icon(QStringLiteral("close")));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, entry] { runEntry(m_onDelete, entry); });
        layout->addWidget(remove);
        m_rowsLayout->addWidget(row);
    }
    // New buttons start out enabled, so a rebuild during a running action must switch them off
    // here.
    updateEnabled();
}
