#pragma once

#include <core/DispatcherSession.h>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// The nodes view talks to the dispatcher through the console's own session
// interface; tests hand a recording fake.
using NodesSession = DispatcherSession;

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
    // Runs a read-only window modally.
    virtual void show(QDialog *dialog);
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
