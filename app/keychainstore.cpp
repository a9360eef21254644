/*
 * Stores entries in the system keyring through QtKeychain, one job per operation, and turns to a
 * hash in memory when the keyring fails. A failed write switches the store to memory for the rest
 * of the run, whereas a failed read or delete is logged and leaves the mode as it was. Callers get
 * no error from a failed job, so keepsInMemoryOnly() is how they learn of the switch.
 */
#include "app/keychainstore.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

#include <memory>

Q_LOGGING_CATEGORY(lcSecureStore, "roamwell.securestore")

namespace {

// Runs a keychain job to its end. The job is owned here: an auto-deleted job could be gone
// before the queued resumption reaches it.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error();
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    if (!m_memoryOnly) {
        auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
        job->setKey(key);
        const auto error = co_await runJob(*job);
        if (error == QKeychain::NoError)
            co_return job->textData();
        // A missing entry is a definite answer, so memory is not consulted; only other errors fall
        // through to it.
        if (error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        // Only the kind of failure is logged, never the entry.
        qCWarning(lcSecureStore) << "keyring read failed:" << job->errorString();
    }
    const auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    if (!m_memoryOnly) {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
        job->setKey(key);
        job->setTextData(value);
        const auto error = co_await runJob(*job);
        if (error == QKeychain::NoError) {
            // An overlapping write that failed may have left an older value in memory, which must
            // not outlive the stored one.
            m_memory.remove(key);
            co_return;
        }
        qCWarning(lcSecureStore) << "keyring unavailable, keeping the entry for this run only:"
                                 << job->errorString();
        // Nothing resets this flag, so later reads, writes and removals skip the keyring.
        m_memoryOnly = true;
    }
    m_memory.insert(key, value);
}

QCoro::Task<> KeychainStore::remove(QString key)
{
    m_memory.remove(key);
    if (m_memoryOnly)
        co_return;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    const auto error = co_await runJob(*job);
    // Deleting an entry that does not exist counts as done.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        qCWarning(lcSecureStore) << "keyring delete failed:" << job->errorString();
}
