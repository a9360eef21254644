/*
 * Turns away an empty request, otherwise runs a ShareDialog and hands its outcome to the awaiting
 * caller.
 */
#include "platform/services/sharesheetplugin.h"

#include "platform/services/sharedialog.h"

#include <QWidget>

namespace platform {

QCoro::Task<ShareOutcome> ShareSheetPlugin::share(QWidget *parent, ShareRequest request)
{
    // Text or files alone will do.
    if (request.text.isEmpty() && request.files.isEmpty())
        co_return ShareOutcome::failed(QStringLiteral("There is nothing to share."));
    auto *dialog = new ShareDialog(std::move(request), parent ? parent->window() : nullptr);
    co_return co_await dialog->run();
}

} // namespace platform
