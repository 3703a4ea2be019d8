#pragma once

#include <net/PeerFrameCodec.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class SimFarmhandServer;
class SimNode;

// One link to the scripted farmhand, a console's or a warden's: the
// password exchange, the settings record, the log files and the instance
// commands of the management protocol.
class SimFarmhandConnection : public QObject
{
    Q_OBJECT
public:
    SimFarmhandConnection(QTcpSocket *socket, SimFarmhandServer *server, int id);
    ~SimFarmhandConnection() override;

    int id() const { return m_id; }
    bool isAuthorised() const { return m_authorised; }
    bool send(int code, const QByteArray &payload);
    void close();

signals:
    void closed(SimFarmhandConnection *connection);

private slots:
    void readSocket();

private:
    enum class Access { Read, Change };

    void handleFrame(int code, const QByteArray &payload);
    // True when the peer must give the password first; a 1404 has then
    // gone out and the request is dropped.
    bool askPassword(Access access, int code);
    void checkPassword(const QByteArray &payload);
    void sendSettings();
    void storeSettings(const QByteArray &payload);
    void sendListPage(int code, const QByteArray &payload);
    void sendChunk(int code, const QByteArray &payload);
    void removeLog(int code, const QByteArray &payload);
    void sendInstanceStatus(int number);
    void instanceCommand(int code, const QByteArray &payload);
    void log(const QString &line, bool error = false) const;
    SimNode &node() const;

    QPointer<QTcpSocket> m_socket;
    SimFarmhandServer *m_server = nullptr;
    int m_id = 0;
    PeerFrameCodec m_codec;
    bool m_authorised = false;
    bool m_closing = false;
};
