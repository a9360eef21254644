#pragma once

#include "app/core/httptransport.h"

#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The HTTP transport over QNetworkAccessManager. Redirects are followed only within the same
// origin, so the bearer token never reaches another host. TLS verification is always on; an
// extra trusted certificate (for a self-signed development server) may be added. The network
// manager and the TLS set-up are made on the first request: loading the TLS library and the
// system's certificates is a large part of start-up otherwise.
class NetworkTransport final : public HttpTransport
{
public:
    // Reads the extra certificate from the PEM file named by ROAMWELL_CA_CERT, when set.
    NetworkTransport();
    // caCertPath: a PEM file whose certificates are trusted in addition to the system's; empty
    // for none.
    explicit NetworkTransport(const QString &caCertPath);
    ~NetworkTransport() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    static QString caCertPathFromEnvironment();

private:
    void prepare();

    QString m_caCertPath;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    // Even an empty configuration loads the TLS library, so it waits for the first request.
    std::optional<QSslConfiguration> m_ssl;
    QString m_configError; // set when the extra certificate could not be read
};
