#pragma once

#include <QByteArray>
#include <QObject>

// What the nodes view needs of the dispatcher connection: requests, the
// user's rights and the online state. The console hands its session in
// through a thin adapter.
class NodesSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool sendRequest(int code, const QByteArray &payload = {}) = 0;
    virtual unsigned long long rights() const = 0;
    virtual bool isOnline() const = 0;

    // A bit of the mask, or the all-rights bit.
    bool hasRight(unsigned long long mask) const
    {
        return (rights() & (mask | 0x10000000ULL)) != 0;
    }

signals:
    void rightsChanged(unsigned long long rights);
    void onlineChanged(bool online);
};

// The modal questions and the program launch of the node actions, apart so
// that tests can answer them.
class NodePrompts
{
public:
    virtual ~NodePrompts() = default;
    virtual bool confirm(QWidget *parent, const QString &text);
    virtual bool getText(QWidget *parent, const QString &label, QString &text);
    virtual bool startDetached(const QString &program, const QStringList &arguments);
    virtual void critical(QWidget *parent, const QString &text);
};

// The preferences the node actions read.
struct HostViewPreferences
{
    bool askConfirm = true;
    int doubleClickAction = 0;
    QString winExec = QStringLiteral("mstsc.exe");
    QString winArgs = QStringLiteral("-v %IP%");
    QString linuxExec = QStringLiteral("putty.exe");
    QString linuxArgs = QStringLiteral("%IP%");
    QString macExec = QStringLiteral("putty.exe");
    QString macArgs = QStringLiteral("%IP%");
};
