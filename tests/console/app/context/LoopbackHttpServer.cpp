/*
 * Answers every HTTP request on loopback with one fixed reply, a dropped connection or silence,
 * keeping each request's head. New connections go to accept, which hooks each socket's readyRead
 * to respond.
 */
#include "LoopbackHttpServer.h"
#include <RovaneRelease.h>

#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Until answer is called again, the reply is 200 OK with the current release as its body.
    answer(200, "OK", ROVANE_RELEASE);
}

bool LoopbackHttpServer::start()
{
    // Port 0 lets the system pick a free port, which hostAndPort reads back.
    return listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void LoopbackHttpServer::answer(int status, const QByteArray &reason, const QByteArray &body)
{
    m_mode = Mode::Answer;
    // E.g. answer(404, "Not Found", ...) gives "HTTP/1.1 404 Not Found".
    m_statusLine = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason;
    m_body = body;
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { respond(socket); });
    }
}

void LoopbackHttpServer::respond(QTcpSocket *socket)
{
    // Bytes may arrive over several readyRead calls, so they gather in a socket property until the
    // blank line ending the head appears; the answered flag keeps later reads on that socket from
    // replying again.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    m_requests.append(head.left(end));
    switch (m_mode) {
    case Mode::Answer:
        socket->write(m_statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n"
                      + m_body);
        socket->disconnectFromHost();
        break;
    case Mode::Close:
        socket->abort();
        socket->deleteLater();
        break;
    case Mode::Silent:
        break;
    }
}
