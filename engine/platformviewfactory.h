#pragma once

#include "engine/value.h"

#include <cstdint>

class QWidget;

namespace engine {

class MessageCodec;

// Makes the native widget of one platform view type. Registered by a plug-in through its
// registrar; the UI side asks for views by type.
class PlatformViewFactory
{
public:
    virtual ~PlatformViewFactory();

    // The codec that decodes the creation arguments the UI side encoded; without one the
    // arguments are not read and create() gets null.
    virtual const MessageCodec *createArgsCodec() const { return nullptr; }

    // The returned widget becomes part of the UI's widget tree; the engine deletes it when the
    // view is disposed.
    virtual QWidget *create(int64_t viewId, const Value &arguments) = 0;
};

} // namespace engine
