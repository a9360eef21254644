#pragma once

#include "platform/ui/card.h"

#include <functional>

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
    // Work done once the card is next shown, in its place in the list; none to drop it.
    void setOnShown(std::function<void()> then) { m_onShown = std::move(then); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> m_onShown;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    UploadBox *m_box = nullptr;
};
