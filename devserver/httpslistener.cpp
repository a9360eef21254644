#include "devserver/httpslistener.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace devserver {

HttpsListener::HttpsListener(const HttpConnection::Handler &handler, QObject *parent)
    : QTcpServer(parent)
    , m_handler(handler)
{
    // Connections are taken over at once, so the kernel's queue only has to hold a burst.
    setListenBacklogSize(1024);
}

HttpsListener::~HttpsListener()
{
    // The sockets are children, ended by QObject's own destructor after this object's members
    // are gone; their handlers count handshakes here, so they must not run then.
    for (QObject *child : children())
        child->blockSignals(true);
}

void HttpsListener::setCredentials(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

void HttpsListener::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certificate);
    tls.setPrivateKey(m_key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(tls);

    ++m_handshaking;
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // Ends the socket before the handshake is through; counted once, whichever way it ends.
    auto giveUp = [this, socket, deadline] {
        if (socket->property("settled").toBool())
            return;
        socket->setProperty("settled", true);
        --m_handshaking;
        deadline->stop();
        socket->abort();
        socket->deleteLater();
    };
    connect(deadline, &QTimer::timeout, socket, giveUp);
    connect(socket, &QSslSocket::disconnected, socket, giveUp);
    connect(socket, &QSslSocket::errorOccurred, socket, giveUp);
    connect(socket, &QSslSocket::sslErrors, socket, giveUp);
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline] {
        if (socket->property("settled").toBool())
            return;
        socket->setProperty("settled", true);
        --m_handshaking;
        delete deadline;
        socket->disconnect(this);
        socket->disconnect(socket);
        new HttpConnection(socket, m_handler, m_settings.limits, m_settings.idleTimeoutMs, this);
    });
    deadline->start(m_settings.handshakeTimeoutMs);
    socket->startServerEncryption();
}

} // namespace devserver
