#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

namespace cartobridge {

// A value rejected when it was made: the argument's name, why, and the rejected value.
class ArgumentError : public std::invalid_argument
{
public:
    ArgumentError(QString name, QString message, QVariant invalidValue = {});

    const QString &name() const { return m_name; }
    const QString &message() const { return m_message; }
    const QVariant &invalidValue() const { return m_invalidValue; }

private:
    QString m_name;
    QString m_message;
    QVariant m_invalidValue;
};

} // namespace cartobridge
