#pragma once

#include "platform/services/sharesheet.h"

#include <QList>
#include <QObject>

namespace platform {

// A share sheet for tests: records every request and answers with the outcome it is given
// (shared unless told otherwise).
class FakeShareSheet final : public QObject, public ShareSheet
{
    Q_OBJECT
    Q_INTERFACES(platform::ShareSheet)

public:
    explicit FakeShareSheet(QObject *parent = nullptr) : QObject(parent) { }

    QCoro::Task<ShareOutcome> share(QWidget *, ShareRequest request) override
    {
        m_requests.append(std::move(request));
        Q_EMIT shareRequested();
        co_return m_outcome;
    }

    void setOutcome(ShareOutcome outcome) { m_outcome = std::move(outcome); }
    const QList<ShareRequest> &requests() const { return m_requests; }

Q_SIGNALS:
    void shareRequested();

private:
    QList<ShareRequest> m_requests;
    ShareOutcome m_outcome = ShareOutcome::shared();
};

} // namespace platform
