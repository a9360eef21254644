/*
 * Builds a card with a heading row above an upload box, and refills it in place. The constructor
 * makes the widgets once with empty texts; showHeading can then be called repeatedly as the card
 * passes from one section to another, while the box is filled separately through box(). Work left
 * with setOnShown waits for the next show event.
 */
#include "app/screens/documents/documentsectioncard.h"

#include "app/screens/shared/plainlabel.h"
#include "app/screens/shared/uploadbox.h"
#include "app/theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

DocumentSectionCard::DocumentSectionCard(const engine::AppContext &platform, QWidget *parent)
    : ui::Card(parent)
{
    setObjectName(QStringLiteral("documentSection"));
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(this);
    header->addWidget(m_icon);
    // Labels that keep their text laid out: the hub paints a heading on every scroll step.
    m_title = plainLabel(QString(), QStringLiteral("sectionTitle"), nullptr, this);
    m_title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    header->addWidget(m_title, 1);
    m_count = new ui::TextLabel(QString(), this);
    m_count->setObjectName(QStringLiteral("sectionCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setProperty("role", QStringLiteral("secondary"));
    header->addWidget(m_count);
    column()->addLayout(header);
    m_box = new UploadBox(platform, this);
    addWidget(m_box);
}

void DocumentSectionCard::showHeading(const QString &icon, const QString &title, qsizetype files)
{
    m_icon->setPixmap(ui::iconPixmap(icon, 22, QColor::fromRgba(theme::primary), devicePixelRatioF()));
    m_title->setText(title);
    m_count->setText(QString::number(files) + u" file(s)");
}

void DocumentSectionCard::showEvent(QShowEvent *event)
{
    ui::Card::showEvent(event);
    // The stored callback is emptied before it runs, so it runs once per setOnShown, and one that
    // it sets itself is kept for the following show.
    if (std::function<void()> then = std::exchange(m_onShown, {}))
        then();
}
