#pragma once

#include <TemplateRequests.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Records what the views ask of the console.
class RecordingRequests : public TemplateRequests
{
public:
    struct Request
    {
        int code;
        QByteArray payload;
    };

    void sendRequest(int code, const QByteArray &payload) override { sent.append({code, payload}); }
    bool isOnline() const override { return online; }
    bool mayRunPython() const override { return python; }
    QStringList instanceNames(bool onlineOnly) const override { return onlineOnly ? onlineNames : allNames; }

    QList<Request> sent;
    bool online = true;
    bool python = true;
    QStringList allNames;
    QStringList onlineNames;
};

// A small template for a manager: name, UID and an optional body line.
QString sampleTemplate(int uid, const QString &name, const QString &extra = QString());
// Starts the embedded Python once; fails the test when it cannot.
bool startPython();
