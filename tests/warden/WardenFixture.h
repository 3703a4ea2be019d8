#pragma once

#include <DesktopTray.h>
#include <ServiceControl.h>
#include <rservice/ScriptedServiceManager.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// A desktop whose notification area a test shows and takes away.
class ScriptedDesktopTray : public DesktopTray
{
public:
    bool isAvailable() const override { return available; }
    bool available = false;
};

// A warden window over an application folder of its own, the scripted
// service manager and a desktop without a notification area until a test
// gives it one. The link timer is stopped: tests tick it themselves.
class WardenFixture
{
public:
    WardenFixture();
    ~WardenFixture();

    QString folder() const { return m_folder.path(); }
    QString path(const QString &name) const { return m_folder.filePath(name); }
    bool writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;
    // A shell script made executable, in the application folder.
    bool writeProgram(const QString &name, const QByteArray &body) const;
    // The body of a program meant to run until the test stops it: `start`,
    // then half an hour asleep. A shorter life ends it mid-test on a loaded
    // machine, where one test can take minutes.
    static QByteArray untilStopped(const QByteArray &start = {})
    {
        return start + "exec sleep 1800\n";
    }

    ServiceControl &open();
    ServiceControl &window() { return *m_window; }
    void close() { m_window.reset(); }

    template <class T> T *widget(const char *name) const { return m_window->findChild<T *>(QLatin1String(name)); }

    RService::ScriptedServiceManager services;
    ScriptedDesktopTray tray;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ServiceControl> m_window;
};

// The test classes of the warden, each run by the shared main.
// A loopback port free when asked, for a program started next to take.
quint16 freeLoopbackPort();

int runWardenConfigTests(int argc, char **argv);
int runWardenServicesTests(int argc, char **argv);
int runWardenLinkTests(int argc, char **argv);
int runWardenScanTests(int argc, char **argv);
int runWardenStartupTests(int argc, char **argv);
int runBoundedOutputTests(int argc, char **argv);
