#pragma once

#include <rclientlib/RFarmConstants.h>

#include <QByteArray>
#include <QObject>

// What the administration editors and transfers need of the dispatcher link:
// sending a framed request and the logged-in account's rights. The console
// hands its own session through a one-line adapter.
class adminSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool sendRequest(int code, const QByteArray &payload = {}) = 0;
    virtual unsigned long long rights() const = 0;
    virtual bool isOnline() const = 0;

    // The all-rights bit grants every right; a mask of several bits passes on any one.
    bool hasRight(unsigned long long mask) const
    {
        return RClientLib::Rights::allows(rights(), mask);
    }

signals:
    void rightsChanged(unsigned long long rights);
    void onlineChanged(bool online);
};
