#pragma once

#include "MemoryFile.h"

#include <QProcess>

#include <sys/types.h>

#include <functional>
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

    enum class Waited { Finished, TimedOut, Stopped };
    // Waits for the started program in slices of 100 ms; one that runs
    // past `timeoutMs`, or whose `goOn` answers false between two slices,
    // is killed.
    Waited waitFor(int timeoutMs, const std::function<bool()> &goOn);

protected:
    void setupChildProcess() override;

private:
    std::vector<int> m_passed;
    pid_t m_parent;
};

} // namespace RService
