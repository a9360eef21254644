#pragma once

#include "platform/ui/card.h"

class QLabel;
class UploadBox;
namespace engine {
struct AppContext;
}

// A section of the documents hub: the entry's icon, title and count of files above its upload box.
// The hub shows one section after another in the same card as its list scrolls.
class DocumentSectionCard final : public ui::Card
{
    Q_OBJECT

public:
    explicit DocumentSectionCard(const engine::AppContext &platform, QWidget *parent = nullptr);

    void showHeading(const QString &icon, const QString &title, qsizetype files);
    UploadBox *box() const { return m_box; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    UploadBox *m_box = nullptr;
};
