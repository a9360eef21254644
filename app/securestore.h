#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Where the session keeps its token: a secret store that never writes it in clear.
class SecureStore
{
public:
    virtual ~SecureStore();

    // The entry's text, nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    // True once the store had to keep an entry for this run only, because no keyring could
    // be reached.
    virtual bool keepsInMemoryOnly() const = 0;
};
