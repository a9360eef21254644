#pragma once

// The contract between the engine and the UI library (libApp.so).
//
// libApp.so exports one function with C linkage, named by kAppEntrySymbol:
//
//     extern "C" Q_DECL_EXPORT QWidget *roamwell_app_main(const engine::AppContext *context);
//
// The engine calls it once, on the main thread, after the host has registered every plug-in
// and published every service, with a QApplication running. The function builds the UI's root
// widget and returns it without a parent; the view host takes ownership and shows it. The
// context and everything it points to outlive the root widget, so the UI may keep the pointers.
// Returning nullptr (or throwing) means the UI could not start: the engine reports it and the
// program ends with a non-zero exit status. An entry point must refuse (return nullptr) when
// context->abiVersion differs from the kAppAbiVersion it was built with.

class QWidget;

namespace engine {

class BinaryMessenger;
class PlatformViewRegistry;
class ServiceRegistry;
class ViewHost;

inline constexpr int kAppAbiVersion = 1;
inline constexpr char kAppEntrySymbol[] = "roamwell_app_main";

// What the UI library gets from the engine at start.
struct AppContext {
    int abiVersion = kAppAbiVersion;
    // Channels to the native side.
    BinaryMessenger *messenger = nullptr;
    // Platform views: create a view by type inside a container widget of the UI.
    PlatformViewRegistry *platformViews = nullptr;
    // Platform services by interface (ServiceRegistry::find / require).
    ServiceRegistry *services = nullptr;
    // The widget that will host the root widget.
    ViewHost *viewHost = nullptr;
};

} // namespace engine

extern "C" {
using RoamwellAppEntry = QWidget *(*)(const engine::AppContext *context);
}
