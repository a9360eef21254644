/*
 * Sends requests through one shared QNetworkAccessManager and turns each finished reply into an
 * HttpResponse or a thrown TransportError. The constructors only store the certificate path;
 * send() calls prepare() first, which builds the manager and TLS configuration once for all later
 * sends. A certificate problem found there stays in m_configError, so it fails every send and not
 * just the first. HTTP error statuses such as 404 are returned as ordinary responses, and the
 * caller has to look at the status.
 */
#include "app/core/networktransport.h"

#include "app/core/apifailure.h"

#include <QCoro/QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>

// The default threshold is warning, so the failure line that send() logs at info level shows only
// when this category is turned up.
Q_LOGGING_CATEGORY(lcTransport, "roamwell.api.transport", QtWarningMsg)

namespace {

struct ReplyDeleter
{
    // The coroutine can resume from inside the reply's own signal, where a direct delete would
    // destroy the object while Qt is still using it.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QString NetworkTransport::caCertPathFromEnvironment()
{
    return qEnvironmentVariable("ROAMWELL_CA_CERT");
}

NetworkTransport::NetworkTransport()
    : NetworkTransport(caCertPathFromEnvironment())
{
}

NetworkTransport::NetworkTransport(const QString &caCertPath)
    : m_caCertPath(caCertPath)
{
}

void NetworkTransport::prepare()
{
    // A set manager marks the whole set-up as done: the certificate file is read once, and later
    // changes to it have no effect on this object.
    if (m_nam)
        return;
    m_nam = std::make_unique<QNetworkAccessManager>();
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_ssl = QSslConfiguration::defaultConfiguration();
    if (!m_caCertPath.isEmpty()) {
        // A missing file and a file without any PEM certificate both give an empty list, so one
        // check covers both.
        const auto certs = QSslCertificate::fromPath(m_caCertPath, QSsl::Pem);
        if (certs.isEmpty()) {
            // Requests fail rather than run without the certificate the user asked for.
            m_configError = QStringLiteral("The certificate file named by ROAMWELL_CA_CERT (%1) "
                                           "could not be read as PEM.")
                                .arg(m_caCertPath);
            qCWarning(lcTransport) << "no certificate read from ROAMWELL_CA_CERT" << m_caCertPath;
        } else {
            m_ssl->addCaCertificates(certs);
        }
    }
}

NetworkTransport::~NetworkTransport() = default;

QCoro::Task<HttpResponse> NetworkTransport::send(HttpRequest request)
{
    prepare();
    if (!m_configError.isEmpty())
        throw TransportError(m_configError);

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    req.setSslConfiguration(*m_ssl);
    for (const auto &[name, value] : std::as_const(request.headers))
        req.setRawHeader(name, value);

    QNetworkReply *raw = nullptr;
    // deleteResource() takes no body, so a DELETE with one goes through sendCustomRequest(), as do
    // PATCH and other verbs.
    if (request.method == "GET")
        raw = m_nam->get(req);
    else if (request.method == "POST")
        raw = m_nam->post(req, request.body);
    else if (request.method == "PUT")
        raw = m_nam->put(req, request.body);
    else if (request.method == "DELETE" && request.body.isEmpty())
        raw = m_nam->deleteResource(req);
    else
        raw = m_nam->sendCustomRequest(req, request.method, request.body);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);

    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // A refused redirect still carries the 3xx status, and a connection that ends before the
    // announced body is complete still carries the status it began with: both are failures of
    // the transport (network and proxy errors come before the content errors in the enum), not
    // answers of the server.
    const bool transportFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    // A refused connection has no status and throws. A 200 cut off by the remote host has a valid
    // status but a network error, and throws too. A 404 has a valid status and a content error, so
    // it passes.
    if (!status.isValid() || transportFailed) {
        qCInfo(lcTransport) << "request failed:" << request.method << reply->url().path()
                            << reply->errorString();
        throw TransportError(reply->errorString());
    }

    HttpResponse response;
    response.status = status.toInt();
    const auto pairs = reply->rawHeaderPairs();
    for (const auto &pair : pairs)
        response.headers.append({pair.first, pair.second});
    response.body = reply->readAll();
    co_return response;
}
