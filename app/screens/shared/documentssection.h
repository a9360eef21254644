#pragma once

#include "app/screens/shared/uploadbox.h"

#include <QWidget>

// The documents block of an entry sheet: a heading, a line of help and the entry's upload box
// (without move targets). Everything it is handed goes on to the box unchanged.
class DocumentsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentsSection(const engine::AppContext &platform, QWidget *parent = nullptr);

    void setDocuments(QList<DocEntry> documents) { m_box->setDocuments(std::move(documents)); }
    void setOnAdd(UploadBox::AddHandler handler) { m_box->setOnAdd(std::move(handler)); }
    void setOnRemove(UploadBox::EntryHandler handler) { m_box->setOnRemove(std::move(handler)); }
    // None when the owner offers no opening.
    void setOnOpen(UploadBox::EntryHandler handler) { m_box->setOnOpen(std::move(handler)); }

    UploadBox *uploadBox() const { return m_box; }

private:
    UploadBox *m_box;
};
