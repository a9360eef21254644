/*
 * Folds a value type's fields into one running hash through chained add() calls that end in
 * result(). The overload chosen by the field's type decides which word is fed to the shared
 * hasher.
 */
#pragma once

#include "cartobridge/messages/recordops.h"

#include <QColor>
#include <QHashFunctions>
#include <QString>

#include <optional>

// Hash helpers for the UI value types, consistent with their numeric equality (0.0 and -0.0
// hash alike).
namespace cartobridge::internal {

class ValueHasher
{
public:
    ValueHasher &add(double value)
    {
        m_hasher.feed(detail::doubleHashWord(value));
        return *this;
    }
    ValueHasher &add(bool value)
    {
        m_hasher.feed(value ? 1 : 0);
        return *this;
    }
    ValueHasher &add(std::size_t value)
    {
        m_hasher.feed(value);
        return *this;
    }
    ValueHasher &add(const QString &value)
    {
        m_hasher.feed(qHash(value));
        return *this;
    }
    ValueHasher &add(const QColor &value)
    {
        // An invalid colour and a valid, fully transparent black both feed 0. They may collide,
        // but equal colours still hash alike.
        m_hasher.feed(value.isValid() ? value.rgba64() : 0);
        return *this;
    }
    template<class T>
    ValueHasher &add(const std::optional<T> &value)
    {
        // An absent value feeds a fixed marker word, so it still contributes to the hash; a
        // present one feeds exactly what the plain value would.
        if (value)
            add(*value);
        else
            m_hasher.feed(0x0BADull);
        return *this;
    }
    std::size_t result() const { return static_cast<std::size_t>(m_hasher.result()); }

private:
    detail::Hasher m_hasher;
};

} // namespace cartobridge::internal
