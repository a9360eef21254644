#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace ui {
class SegmentedControl;
}

// The per-item sharing choice "Default", "Share" or "Don't share". It shows the value it is
// given and reports "share", "dont_share" or none (the section default); the owner stores it.
class ShareOverridePicker final : public QWidget
{
    Q_OBJECT

public:
    using ChangeHandler = std::function<void(std::optional<QString> shareOverride)>;

    explicit ShareOverridePicker(QWidget *parent = nullptr);

    void setShareOverride(const std::optional<QString> &shareOverride);
    void setOnChanged(ChangeHandler handler) { m_onChanged = std::move(handler); }

    ui::SegmentedControl *segments() const { return m_segments; }

private:
    ui::SegmentedControl *m_segments;
    ChangeHandler m_onChanged;
};
