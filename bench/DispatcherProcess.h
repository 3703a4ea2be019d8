#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The scripted dispatcher's program, run as a process of its own and
// listening on a free loopback port, for the benchmarks of the whole
// console. Ended (terminated, then killed) when it goes.
class DispatcherProcess
{
public:
    explicit DispatcherProcess(const QString &program) : m_program(program) {}
    ~DispatcherProcess();

    // Starts it with the farm's arguments (the port and the administrator's
    // password are added) and waits for its start line; false (and why)
    // when it never comes.
    bool start(const QStringList &farmArguments, const QString &adminPassword, QString *error);
    quint16 port() const { return m_port; }
    int jobCount() const { return m_jobCount; }
    int instances() const { return m_instances; }

private:
    QString m_program;
    QProcess m_process;
    quint16 m_port = 0;
    int m_jobCount = 0;
    int m_instances = 0;
};
