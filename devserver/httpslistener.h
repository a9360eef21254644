#pragma once

#include "devserver/httpconnection.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

namespace devserver {

// Accepts TLS connections and serves HTTP/1.1 on them. Each socket is taken over as soon as it is
// accepted, so clients that never finish (or never start) a handshake cannot hold up the queue of
// waiting connections; a handshake that takes too long, fails or is dropped ends that socket only.
class HttpsListener final : public QTcpServer
{
    Q_OBJECT
public:
    struct Settings
    {
        RequestParser::Limits limits;
        int handshakeTimeoutMs = 10000;
        int idleTimeoutMs = 60000;
    };

    HttpsListener(const HttpConnection::Handler &handler, QObject *parent = nullptr);
    ~HttpsListener() override;

    void setCredentials(const QSslCertificate &certificate, const QSslKey &key);
    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }
    // Sockets whose handshake has not finished yet.
    int handshakesInProgress() const { return m_handshaking; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    HttpConnection::Handler m_handler;
    Settings m_settings;
    QSslCertificate m_certificate;
    QSslKey m_key;
    int m_handshaking = 0;
};

} // namespace devserver
