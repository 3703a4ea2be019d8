#pragma once

#include <rclientlib/RLog.h>
#include <rframework/CRObject.h>

#include <QObject>

// One entry of the dispatcher's event log as the console keeps it. It lives
// by its reference count: the model holds one, readers outside it Retain.
class dlog : public QObject, public RClientLib::RLog, public CRRefCountedObject
{
    Q_OBJECT

public:
    explicit dlog(QObject *parent = nullptr);

    // The user as shown: a directory account "@directory@name" as "name(D)".
    static QString userDisplayText(const QByteArray &user);
    QString userDisplayText() const { return userDisplayText(getUser()); }
};
