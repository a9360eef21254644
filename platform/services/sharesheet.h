#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// What to share: a text, a subject for mail and the like, and files by their full paths. Any
// part may be empty.
struct ShareRequest
{
    QString text;
    QString subject;
    QStringList files;
};

// How a share ended: handed on (copied, saved, opened or put into a mail), cancelled by the
// user, or failed with a reason.
struct ShareOutcome
{
    enum class Status { Shared, Cancelled, Failed };

    Status status = Status::Cancelled;
    QString error;

    static ShareOutcome shared() { return {Status::Shared, QString()}; }
    static ShareOutcome cancelled() { return {Status::Cancelled, QString()}; }
    static ShareOutcome failed(QString reason) { return {Status::Failed, std::move(reason)}; }
    bool isShared() const { return status == Status::Shared; }
};

// The share sheet for text, a subject and files, found through the engine's service registry
// as engine::ServiceRegistry::find<platform::ShareSheet>().
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;

    // Offers the request to the user over `parent`'s window; completes when the user is done.
    virtual QCoro::Task<ShareOutcome> share(QWidget *parent, ShareRequest request) = 0;
};

} // namespace platform

#define Roamwell_ShareSheet_iid "org.roamwell.platform.ShareSheet/1"
Q_DECLARE_INTERFACE(platform::ShareSheet, Roamwell_ShareSheet_iid)
