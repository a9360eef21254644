/*
 * Builds the section as a single column of heading, help line and upload box. The box is made in
 * the initialiser list, before the layout that takes it in, and the section owns it as its Qt
 * parent.
 */
#include "app/screens/shared/documentssection.h"

#include "app/screens/shared/sectionheading.h"

#include <QLabel>
#include <QLabel>
#include <QVBoxLayout>

DocumentsSection::DocumentsSection(const engine::AppContext &platform, QWidget *parent)
    : QWidget(parent)
    , m_box(new UploadBox(platform, this))
{
    setObjectName(QStringLiteral("documentsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionHeading(QStringLiteral("Documents"), this));
    column->addWidget(helpLine(
        QStringLiteral("Attach confirmations, booking emails or other files to this entry — as many as you need."),
        this));
    column->addWidget(m_box);
}
