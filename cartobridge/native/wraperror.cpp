/*
 * Turns a caught exception into the three-part answer sent back to the caller. wrapError rethrows
 * it to sort it by type; the helpers supply the type name and stack text for exceptions that carry
 * no code of their own.
 */
#include "cartobridge/native/wraperror.h"

#include "cartobridge/native/mapkithosterror.h"
#include "engine/channelerrors.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace cartobridge::native {

namespace {

// A missing message becomes a null value, which keeps it distinct from an empty one.
engine::Value text(const std::optional<QString> &value)
{
    return value ? engine::Value(value->toStdString()) : engine::Value();
}

// The demangled name with its namespaces and enclosing classes dropped; template arguments,
// which may hold "::" of their own, stay as they are.
std::string plainTypeName(const std::type_info *type)
{
    if (!type)
        return "unknown";
    int status = 0;
    // __cxa_demangle allocates the buffer with malloc, so it must be released with free. If it
    // fails, the raw name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    const std::string name = status == 0 && demangled ? demangled.get() : type->name();
    int depth = 0;
    std::size_t start = 0;
    // Only a "::" outside angle brackets moves start, so a::Box<b::Item> gives Box<b::Item>.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name.compare(i, 2, "::") == 0)
            start = i + 2;
    }
    return name.substr(start);
}

std::string stackText()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols returns one block holding both array and strings, so a single free
    // releases it all.
    const std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                                &std::free);
    std::string out = "Stacktrace: ";
    if (!symbols)
        return out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += '\n';
        out += symbols.get()[i];
    }
    return out;
}

} // namespace

// The pointer must hold an exception, as rethrowing a null one is undefined. The stack text shows
// where wrapError was called, not where the error was thrown.
engine::Value wrapError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MapKitHostError &e) {
        return engine::Value::list({engine::Value(e.code().toStdString()), text(e.message()), e.details()});
    } catch (const engine::PlatformError &e) {
        return engine::Value::list({engine::Value(e.code().toStdString()), text(e.message()), e.details()});
    } catch (const std::exception &e) {
        // typeid on the reference gives the thrown object's actual class, not std::exception.
        return engine::Value::list({engine::Value(e.what()), engine::Value(plainTypeName(&typeid(e))),
                                    engine::Value(stackText())});
    } catch (...) {
        // The current exception's type can be read only while it is being handled, so this stays
        // inside the catch block.
        return engine::Value::list({engine::Value("unknown failure"),
                                    engine::Value(plainTypeName(abi::__cxa_current_exception_type())),
                                    engine::Value(stackText())});
    }
}

} // namespace cartobridge::native
