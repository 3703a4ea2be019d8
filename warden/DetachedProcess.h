#pragma once

#include "BoundedOutput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// A farm program run as a console process that outlives the warden. It runs
// in a session of its own, so neither the warden's end nor its terminal's
// reaches it; its output goes through a pipe to a relay that outlives the
// warden too and keeps it in a bounded file (a pipe to the warden would
// break when the warden quits); and a record left beside that file lets a
// warden started later take it up again.
//
// The record holds the process id with the start time the kernel gave the
// process and the boot it belongs to: a process id the system has handed to
// another program since is never taken for the farm program, so nothing the
// warden did not start is ever signalled.
class DetachedProcess : public QObject
{
    Q_OBJECT
public:
    // Both files are the warden's own, in a folder only its user enters;
    // relayProgram is the output relay (rovane-output-relay).
    DetachedProcess(const QString &recordPath, const QString &outputPath, const QString &relayProgram,
                    QObject *parent = nullptr);
    // Stops watching; the process goes on.
    ~DetachedProcess() override;

    // Starts the relay and the program, its output to the relay, and writes
    // the record. False, with errorString(), when either cannot be started
    // or when the process the record names still runs.
    bool start(const QString &program, const QStringList &arguments, const QString &workingDirectory);
    // Takes up the process the record names when that very process still
    // runs; a record of one that has ended is removed.
    bool attach();
    // Asks the process to end (SIGTERM), when it is still the one recorded.
    void terminate();

    qint64 processId() const { return m_pid; }
    QString errorString() const { return m_error; }
    // The next part of the output, SliceBytes at most. What is left comes
    // with the next readyRead(), in a later turn of the event loop, so that
    // a program that floods its output never keeps the window from its user.
    QByteArray readSlice();
    // Only the warden that started the process learns how it ended; one
    // that took it up from the record knows only that it did.
    bool exitCodeKnown() const { return m_exitCodeKnown; }

    // How long a start waits for another start on the same folder (by
    // another warden) to have written its record: a start takes a moment,
    // so one that takes longer is told rather than waited for.
    static constexpr int LockWaitMs = 3000;
    // The relay's program, installed beside the warden's.
    static constexpr const char *RelayName = "rovane-output-relay";
    // How often the output and the process are looked at.
    static constexpr int PollMs = 200;
    // Of a process taken up again, the monitor gets the output's last part.
    static constexpr qint64 TakenUpOutputBytes = 256 * 1024;
    // The output feeds the monitor and is no log (the programs keep their
    // own): the relay keeps at most this much of it on disk, in two files
    // of half as much, for the program's whole life, whether or not it has
    // been read and whether or not a warden runs.
    static constexpr qint64 MaxOutputBytes = 1024 * 1024;
    // How long the end of a program waits for its relay to have written
    // the last of its output.
    static constexpr int RelayGraceMs = 5000;
    // The most output handed on in one turn of the event loop: bytes, and
    // lines, each of which costs the monitor about as much as a long one.
    static constexpr qint64 SliceBytes = 64 * 1024;
    static constexpr int SliceLines = 1000;

signals:
    void readyRead();
    void finished(int exitCode, QProcess::ExitStatus status);

private:
    struct Identity
    {
        qint64 pid = 0;
        QByteArray startTime; // clock ticks after boot, from /proc/<pid>/stat
        QByteArray bootId;
    };
    enum class Liveness { Running, Ended, Other };

    void poll();
    // Whether the recorded process is this very one, and whether it has ended.
    Liveness liveness() const;
    static Liveness livenessOf(const Identity &identity);
    bool writeRecord() const;
    bool readRecord(Identity *identity) const;
    void removeRecord() const;
    // The last part of the output of a process taken up, when there is a
    // file of it to read.
    void openTakenUpOutput();
    // Whether the relay this warden started still writes.
    bool relayRunning();
    // Called when the program has written: the next slice is offered.
    void outputChanged();
    // Hands on the next slice, and the end once all output is handed on.
    void deliver();
    void end(int exitCode, QProcess::ExitStatus status, bool known);

    QString m_recordPath;
    QString m_outputPath;
    QString m_relayProgram;
    QString m_error;
    Identity m_identity;
    qint64 m_pid = 0;
    bool m_exitCodeKnown = false;
    BoundedOutput m_output;
    // Read end of a pipe the relay holds open while it runs; -1 when none.
    int m_relayDone = -1;
    QElapsedTimer m_relayGrace;
    bool m_sliceRead = false;
    QTimer m_poll;
    QTimer m_nextSlice;
    // The end, held back until all output is handed on.
    bool m_ended = false;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
};
