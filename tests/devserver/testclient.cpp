/*
 * Turns one call into one blocking HTTPS request to the loopback address. The bytes go out under
 * the API prefix, a local wait runs the event loop until the reply ends or 30 seconds pass, and
 * the status, body and parsed JSON come back by value. Failures are logged and show as status 0,
 * not thrown.
 */
#include "testclient.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

TestClient::TestClient(quint16 port, const QSslCertificate &ca)
    : m_port(port)
    , m_ca(ca)
{
}

TestClient::Response TestClient::send(const QByteArray &verb, const QString &path, const QByteArray &body, const QString &token)
{
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/travel/api/v1%2").arg(m_port).arg(path)));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates({m_ca});
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QBuffer *buffer = new QBuffer;
    buffer->setData(body);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, verb, buffer);
    // The buffer must outlive the transfer, so the reply owns it and deletes it with itself.
    buffer->setParent(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(30000))
        qWarning("request timed out");
    Response r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (r.status == 0)
        qWarning() << "transport failure:" << reply->errorString();
    r.body = reply->readAll();
    r.json = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
    if (r.json.is_discarded())
        r.json = Json();
    reply->deleteLater();
    return r;
}
