#pragma once

#include <QByteArray>
#include <QObject>

// What a view needs of the link to the dispatcher: sending a request, the
// logged-in user's rights and whether the console is online. The console
// hands its own to every view it makes; tests hand a recording fake.
class DispatcherSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends one request (message value 0); false when there is no
    // connection or the socket refused it.
    virtual bool sendRequest(int code, const QByteArray &payload = QByteArray()) = 0;
    // The 64-bit rights mask of the logged-in user (0 before a login).
    virtual unsigned long long rights() const = 0;
    virtual bool isOnline() const = 0;

    // The rights test: the user holds a bit of the mask or all rights.
    bool hasRight(unsigned long long mask) const;

signals:
    void rightsChanged(unsigned long long rights);
    void onlineChanged(bool online);
};
