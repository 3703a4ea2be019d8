// The warden while a farm program run as its console process floods its
// output: about 1 MB/s in lines of 100 characters, about 1 MB/s without a
// line break, and as fast as the machine writes, with and without breaks.
// For each writer, over a few seconds: the largest size the output files
// reach (read every millisecond from a thread of its own), how much the
// warden's memory grows, the longest turn of its event loop, and the
// characters its monitor holds at the end. A writer is stopped early once
// its file passes 2 GB or the warden's memory grows by 3 GB; a warden whose
// event loop has not come back 30 s after the end is reported and ended
// there. A number on the command line runs that writer alone (from 1).

#include "BenchReport.h"
#include "ProcessMemory.h"
#include "TurnWatch.h"

#include <DesktopTray.h>
#include <ServiceControl.h>
#include <Servicemonitor.h>
#include <rservice/ScriptedServiceManager.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <csignal>
#include <thread>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr qint64 kFileLimit = 2048 * kMegabyte;
constexpr qint64 kMemoryLimit = 3072 * kMegabyte;

struct Writer
{
    const char *name;
    QByteArray script;
    double seconds;
};

struct NoTray : DesktopTray
{
    bool isAvailable() const override { return false; }
};

// Samples the output file's size and the process's memory until stopped,
// and ends the writer once either passes its limit.
class Sampler
{
public:
    Sampler(const QString &name, const QString &file, qint64 pid, double seconds)
        : m_name(name), m_file(file), m_pid(pid), m_startMemory(ProcessMemory::residentBytes()),
          m_deadline(benchNow() + seconds + 30)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Sampler() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 largestFile() const { return m_largestFile; }
    qint64 memoryGrowth() const { return m_largestMemory - m_startMemory; }
    bool stoppedEarly() const { return m_stoppedEarly; }

private:
    void run()
    {
        while (!m_stop) {
            // The relay's file and the one it put aside.
            const qint64 size = QFileInfo(m_file).size() + QFileInfo(m_file + QStringLiteral(".1")).size();
            const qint64 memory = ProcessMemory::residentBytes();
            m_largestFile = qMax<qint64>(m_largestFile, size);
            m_largestMemory = qMax<qint64>(m_largestMemory, memory);
            if (!m_stoppedEarly && (size > kFileLimit || memory - m_startMemory > kMemoryLimit)) {
                ::kill(pid_t(m_pid), SIGKILL);
                m_stoppedEarly = true;
            }
            if (benchNow() > m_deadline) {
                ::kill(pid_t(m_pid), SIGKILL);
                std::printf("[warden] %s: largest output file %.2f MB, memory growth %.2f MB, "
                            "the event loop did not come back within 30 s of the end\n",
                            qPrintable(m_name), double(m_largestFile) / kMegabyte,
                            double(m_largestMemory - m_startMemory) / kMegabyte);
                std::fflush(stdout);
                std::_Exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QString m_name;
    QString m_file;
    qint64 m_pid;
    qint64 m_startMemory;
    double m_deadline;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_largestFile{0};
    std::atomic<qint64> m_largestMemory{0};
    std::atomic<bool> m_stoppedEarly{false};
    std::thread m_thread;
};

QString outputFileOf(qint64 pid)
{
    const QDir folder(ServiceControl::defaultStateFolder());
    for (const QString &name : folder.entryList({QStringLiteral("*.pid")}, QDir::Files)) {
        QFile record(folder.filePath(name));
        if (record.open(QIODevice::ReadOnly) && record.readAll().startsWith("pid=" + QByteArray::number(pid) + '\n'))
            return record.fileName().replace(QStringLiteral(".pid"), QStringLiteral(".out"));
    }
    return QString();
}

void runWriter(BenchReport &report, const Writer &writer)
{
    QTemporaryDir folder;
    QFile program(folder.filePath(QStringLiteral("farmhand")));
    if (!program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\n" + writer.script) < 0)
        return report.note(QStringLiteral("%1: cannot write the program").arg(QLatin1String(writer.name)));
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    RService::ScriptedServiceManager services;
    services.setAvailable(false);
    NoTray tray;
    ServiceControl window(folder.path(), services, tray);
    window.timer->stop();
    // Built beside the warden.
    window.outputRelay = QCoreApplication::applicationDirPath() + QStringLiteral("/../warden/") +
                         QLatin1String(DetachedProcess::RelayName);
    window.show();
    ProcessMemory::trimHeap();
    window.startFH();
    if (!window.fhProcess)
        return report.note(QStringLiteral("%1: the program did not start").arg(QLatin1String(writer.name)));
    const qint64 pid = window.fhProcess->processId();

    const QString name = QLatin1String(writer.name);
    Sampler sampler(name, outputFileOf(pid), pid, writer.seconds);
    TurnWatch watch;
    watch.start();
    QEventLoop loop;
    QTimer::singleShot(int(writer.seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    watch.stop();
    sampler.stop();
    const int shown = window.fhMonitor ? window.fhMonitor->text().size() : 0;

    if (sampler.stoppedEarly())
        report.note(QStringLiteral("%1: the writer was stopped at a limit").arg(name));
    report.atMost(QStringLiteral("%1: largest output file").arg(name), double(sampler.largestFile()) / kMegabyte, 8,
                  QStringLiteral("MB"));
    report.atMost(QStringLiteral("%1: memory growth").arg(name), double(sampler.memoryGrowth()) / kMegabyte, 100,
                  QStringLiteral("MB"));
    report.atMost(QStringLiteral("%1: longest turn").arg(name), watch.longest() * 1000, 100, QStringLiteral("ms"));
    report.figure(QStringLiteral("%1: characters in the monitor").arg(name), shown, QString(), 0);

    window.stopFH();
    QEventLoop ending;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &ending, [&] {
        if (!window.fhProcess)
            ending.quit();
    });
    poll.start(50);
    QTimer::singleShot(10000, &ending, &QEventLoop::quit);
    ending.exec();
    if (window.fhProcess)
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    // The warden's records and output files go to a folder of this run.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("warden"), argc, argv);
    const double seconds = report.isSmall() ? 2 : 10;
    // 100 lines of 100 characters, or 10,240 characters, every 10 ms.
    const Writer writers[] = {
        {"1 MB/s in lines",
         "line=$(printf '%099d' 0)\nwhile :; do i=0; while [ $i -lt 100 ]; do echo \"$line\"; i=$((i+1)); done; "
         "sleep 0.01; done\n",
         seconds},
        {"1 MB/s without line breaks", "chunk=$(printf '%010240d' 0)\nwhile :; do printf %s \"$chunk\"; sleep 0.01; done\n",
         seconds},
        {"fastest, in lines", "exec yes\n", seconds},
        {"fastest, without line breaks", "exec tr '\\0' x < /dev/zero\n", seconds},
    };
    const int only = QCoreApplication::arguments().value(1).toInt();
    for (int i = 0; i < int(std::size(writers)); ++i) {
        if (only == 0 || only == i + 1)
            runWriter(report, writers[i]);
    }
    return report.finish();
}
