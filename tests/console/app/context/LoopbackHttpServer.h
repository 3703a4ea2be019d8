#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A web server on loopback that answers every request the same way: with a
// status line and a body, by closing the connection unanswered, or not at
// all. It records each request's head.
class LoopbackHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Mode { Answer, Close, Silent };

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    bool start();
    QString hostAndPort() const;

    void answer(int status, const QByteArray &reason, const QByteArray &body);
    void setMode(Mode mode) { m_mode = mode; }

    QList<QByteArray> requests() const { return m_requests; }

private:
    void accept();
    void respond(QTcpSocket *socket);

    Mode m_mode = Mode::Answer;
    QByteArray m_statusLine;
    QByteArray m_body;
    QList<QByteArray> m_requests;
};
