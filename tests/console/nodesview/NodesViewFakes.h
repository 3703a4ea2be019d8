/*
 * Test doubles for the nodes view. RecordingSession stands in for the network session: it stores
 * each request as code, colon and payload, and reports it sent, and it takes rights and the online
 * state from fields a test can set. ScriptedPrompts stands in for the dialogs: it gives every
 * confirmation and text prompt the one preset answer, and it keeps the questions, launches, errors
 * and opened details for the test to read.
 */
#pragma once

#include <nodesview/InstanceDetails.h>
#include <nodesview/NodesSession.h>

#include <rclientlib/RFarmConstants.h>

#include <QList>
#include <QStringList>

// Records every request instead of sending it.
class RecordingSession : public NodesSession
{
public:
    bool sendRequest(int code, const QByteArray &payload) override
    {
        frames << QByteArray::number(code) + ':' + payload;
        return true;
    }
    unsigned long long rights() const override { return userRights; }
    bool isOnline() const override { return online; }

    QList<QByteArray> frames;
    unsigned long long userRights = RClientLib::Rights::AllRights;
    bool online = true;
};

// Answers the questions as told and records launches.
class ScriptedPrompts : public NodePrompts
{
public:
    bool confirm(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    bool getText(QWidget *, const QString &, QString &text) override
    {
        shownText = text;
        // A refusal leaves the caller's text as it was; only an accepted prompt puts typed in its
        // place.
        if (answer)
            text = typed;
        return answer;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        launched << (QStringList() << program << arguments);
        return launchWorks;
    }
    void critical(QWidget *, const QString &text) override { errors << text; }
    void show(QDialog *dialog) override
    {
        // Only InstanceDetails dialogs are recorded, by their instanceName value, and nothing is
        // opened on screen.
        if (auto *details = qobject_cast<InstanceDetails *>(dialog))
            shownDetails << details->value(QStringLiteral("instanceName"));
    }

    bool answer = true;
    bool launchWorks = true;
    QString typed;
    QString shownText;
    QStringList questions, errors;
    QList<QStringList> launched;
    QStringList shownDetails;
};

