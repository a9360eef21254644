/*
 * Gives tests a blocking way to call the API: the verb helpers turn a JSON body into bytes and
 * pass everything to one send(), whose answer carries the HTTP status, the raw body and its JSON.
 */
#pragma once

#include "devserver/apiserver.h"

#include <QNetworkAccessManager>
#include <QSslCertificate>

#include <memory>

// Talks HTTPS to an in-process development server, trusting only its own certificate.
class TestClient
{
public:
    using Json = devserver::Json;

    struct Response
    {
        // Stays 0 when no HTTP answer came.
        int status = 0;
        QByteArray body;
        Json json;
        // Empty unless the answer is a JSON object whose "error" is a string, so a test can
        // compare it without checking first.
        QString error() const { return json.is_object() && json.contains("error") && json["error"].is_string()
                                        ? QString::fromStdString(json["error"].get<std::string>()) : QString(); }
    };

    TestClient(quint16 port, const QSslCertificate &ca);

    Response send(const QByteArray &verb, const QString &path, const QByteArray &body = {}, const QString &token = {});
    Response get(const QString &path, const QString &token) { return send("GET", path, {}, token); }
    Response post(const QString &path, const Json &body, const QString &token = {})
    {
        return send("POST", path, QByteArray::fromStdString(body.dump()), token);
    }
    Response put(const QString &path, const Json &body, const QString &token)
    {
        return send("PUT", path, QByteArray::fromStdString(body.dump()), token);
    }
    Response del(const QString &path, const QString &token) { return send("DELETE", path, {}, token); }

private:
    quint16 m_port;
    QSslCertificate m_ca;
    QNetworkAccessManager m_nam;
};
