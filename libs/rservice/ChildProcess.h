#pragma once

#include "MemoryFile.h"

#include <QProcess>

#include <sys/types.h>

#include <vector>

namespace RService {

// A program run for the console that gets the memory files passed to it
// (and no other of the console's files), and that is killed when the
// thread that started it ends: a console killed while the program runs
// leaves no program behind.
class ChildProcess : public QProcess
{
public:
    explicit ChildProcess(QObject *parent = nullptr);

    // The file stays open in the child under its number; pass it before
    // start() and keep it until the program has ended.
    void pass(const MemoryFile &file);

protected:
    void setupChildProcess() override;

private:
    std::vector<int> m_passed;
    pid_t m_parent;
};

} // namespace RService
