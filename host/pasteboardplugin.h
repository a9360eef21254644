#pragma once

#include "engine/value.h"

#include <QObject>

class QMimeData;

namespace engine {
class MethodResult;
class PluginRegistrar;
struct MethodCall;
} // namespace engine

namespace host {

// Serves "travel/pasteboard": the files copied to the clipboard, or else the copied image as
// PNG, for pasting into the UI's upload box. Keeps no state and never answers an error.
class PasteboardPlugin final : public QObject
{
    Q_OBJECT

public:
    explicit PasteboardPlugin(QObject *parent = nullptr) : QObject(parent) { }

    void handleMethodCall(const engine::MethodCall &call, const engine::MethodResult &result) const;

    // Makes the channel on the registrar's messenger and serves it with a new plug-in that the
    // registrar owns.
    static void registerWithRegistrar(engine::PluginRegistrar &registrar);

    // The reply of "readClipboardFiles" for the given clipboard content: a list of maps with
    // "name" (text) and "bytes" (byte array); empty when nothing usable is there.
    static engine::Value readClipboardFiles(const QMimeData *mime);
};

} // namespace host
