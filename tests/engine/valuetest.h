#pragma once

// QTest printing for engine values, shared by the engine tests.
#include "engine/value.h"

#include <QtTest>

namespace engine {
inline char *toString(const Value &value)
{
    return QTest::toString(QString::fromStdString(value.debugString()));
}
} // namespace engine

Q_DECLARE_METATYPE(engine::Value)
