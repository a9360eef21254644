#pragma once

#include "platform/services/sharesheet.h"

#include <QObject>

namespace platform {

// The share sheet as a desktop dialog (ShareDialog). Published by the host.
class ShareSheetPlugin final : public QObject, public ShareSheet
{
    Q_OBJECT
    Q_INTERFACES(platform::ShareSheet)

public:
    explicit ShareSheetPlugin(QObject *parent = nullptr) : QObject(parent) { }

    QCoro::Task<ShareOutcome> share(QWidget *parent, ShareRequest request) override;
};

} // namespace platform
