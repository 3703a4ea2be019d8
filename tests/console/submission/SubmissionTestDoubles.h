#pragma once

#include <submission/SubmissionPrompts.h>
#include <core/DispatcherSession.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

// A session online with every right that records each request it is asked
// to send.
class RecordingSession : public DispatcherSession
{
public:
    struct Sent
    {
        int code;
        QByteArray payload;
    };
    bool sendRequest(int code, const QByteArray &payload) override
    {
        sent.append({code, payload});
        return true;
    }
    unsigned long long rights() const override { return ~0ULL; }
    bool isOnline() const override { return true; }
    QList<Sent> sent;
};

// Records every box the views show, each kind apart and all of them in
// order (`shown`); answers questions with `yes` and text prompts from
// `answers`, cancelling once they run out.
class RecordingPrompts : public SubmissionPrompts
{
public:
    void checkFailed(QWidget *, const QString &text) override
    {
        checks.append(text);
        shown.append(text);
    }
    void fileFailed(QWidget *, const QString &text) override
    {
        files.append(text);
        shown.append(text);
    }
    void engineError(QWidget *, const QString &text) override
    {
        engine.append(text);
        shown.append(text);
    }
    bool ask(QWidget *, const QString &text) override
    {
        questions.append(text);
        shown.append(text);
        return yes;
    }
    bool askText(QWidget *, const QString &, const QString &initial, QString *answer) override
    {
        proposed.append(initial);
        if (answers.isEmpty())
            return false;
        *answer = answers.takeFirst();
        return true;
    }
    QStringList checks;
    QStringList files;
    QStringList engine;
    QStringList questions;
    QStringList shown;
    QStringList proposed;
    QStringList answers;
    bool yes = true;
};
