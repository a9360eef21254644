#pragma once

#include "platform/services/pdfshare.h"

#include <QList>
#include <QObject>

namespace platform {

// A PDF sharing service for tests: records every document and name it is handed and answers
// with the outcome it is given (shared unless told otherwise).
class FakePdfShare final : public QObject, public PdfShare
{
    Q_OBJECT
    Q_INTERFACES(platform::PdfShare)

public:
    struct Shared
    {
        QByteArray pdf;
        QString fileName;
    };

    explicit FakePdfShare(QObject *parent = nullptr) : QObject(parent) { }

    QCoro::Task<ShareOutcome> sharePdf(QWidget *, QByteArray pdf, QString fileName) override
    {
        m_shared.append({std::move(pdf), std::move(fileName)});
        Q_EMIT pdfShared();
        co_return m_outcome;
    }

    void setOutcome(ShareOutcome outcome) { m_outcome = std::move(outcome); }
    const QList<Shared> &shared() const { return m_shared; }

Q_SIGNALS:
    void pdfShared();

private:
    QList<Shared> m_shared;
    ShareOutcome m_outcome = ShareOutcome::shared();
};

} // namespace platform
