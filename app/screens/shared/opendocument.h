#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

namespace engine {
class ServiceRegistry;
}

// A document that could not be handed to its application: "Could not open <name> (<reason>)".
class DocumentOpenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The name under which a document is written before it is opened: every character outside
// A–Z, a–z, 0–9, ".", "_" and "-" becomes "_"; a name left as "", "." or ".." becomes "document".
QString safeDocumentFileName(const QString &name);

// Fetches the document's bytes, writes them into the user's private temporary folder and opens
// the file with the desktop's default application. A failing fetch passes on unchanged; any
// other failure is a DocumentOpenError naming the document as given.
QCoro::Task<> openDocumentBytes(const engine::ServiceRegistry &services, QString name,
                                std::function<QCoro::Task<QByteArray>()> fetch);
