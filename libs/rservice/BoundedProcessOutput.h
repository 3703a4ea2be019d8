#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QProcess;

namespace RService {

// What a program writes on its standard output and error, each kept up to a
// bound: a program that keeps writing is killed once it passes it, instead
// of filling the memory. Reads as the process announces data, so it works
// the same under waitForFinished() on a worker thread and with an event
// loop. Owned by the process it reads; create it before starting it.
class BoundedProcessOutput : public QObject
{
public:
    BoundedProcessOutput(QProcess *process, qint64 limit);

    // What was written so far (the rest the pipes still hold is taken
    // first), at most the bound each.
    QByteArray standardOutput();
    QByteArray standardError();
    bool overflowed() const { return m_overflowed; }
    // Says that `program` wrote more than the bound and was ended.
    QString overflowText(const QString &program) const;

private:
    void take(QByteArray &kept, const QByteArray &read);

    QProcess *m_process;
    qint64 m_limit;
    QByteArray m_output;
    QByteArray m_errors;
    bool m_overflowed = false;
};

} // namespace RService
