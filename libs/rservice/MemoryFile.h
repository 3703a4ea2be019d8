#pragma once

#include <QByteArray>
#include <QString>

namespace RService {

// Bytes handed to a child program as a file that is nowhere on disk: an
// anonymous memory file, which the child opens by path() once it has been
// passed to it (ChildProcess::pass). It goes with the last process holding
// it, so a secret in it stays behind nowhere, not even when the console is
// killed.
class MemoryFile
{
public:
    explicit MemoryFile(const QByteArray &content);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool isValid() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    // "/dev/fd/N": the same number in this process and in a child given it.
    QString path() const;

private:
    int m_descriptor = -1;
};

} // namespace RService
