#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Looks at processes and files from outside, as a test of what a program
// left behind does.
namespace ProcessProbe {

// A file's whole content, empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process runs (an ended one that no one has reaped yet does
// not).
inline bool isRunning(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
}

} // namespace ProcessProbe
