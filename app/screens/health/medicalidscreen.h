#pragma once

#include "app/core/json.h"
#include "platform/ui/page.h"

#include <optional>

namespace engine {
struct AppContext;
}

// A guide for copying one's own emergency profile by hand into the Medical ID of Apple's Health
// app: a button that opens the Health app and the text to copy, without private medications.
class MedicalIdScreen final : public ui::Page
{
    Q_OBJECT
public:
    // `reply` is the signed-in user's health reply (profile, contacts, medications), or nothing;
    // `platform` gives the URL launcher (none in tests that need none).
    MedicalIdScreen(const std::optional<Json> &reply, const engine::AppContext *platform, QWidget *parent = nullptr);

private:
    void openHealthApp();

    const engine::AppContext *m_platform = nullptr;
};
