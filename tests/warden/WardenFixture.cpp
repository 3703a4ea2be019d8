/*
 * Helpers of the warden test fixture: files and executable shell scripts inside its temporary
 * application folder, and the ServiceControl window opened over that folder.
 */
#include "WardenFixture.h"

#include <QFile>
#include <QTcpServer>
#include <QTimer>

// Listens on a system-chosen loopback port and returns it; the probe closes on return, leaving the
// port free.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

WardenFixture::WardenFixture() = default;

WardenFixture::~WardenFixture()
{
    // The window goes first, before the members it was built over.
    m_window.reset();
}

bool WardenFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray WardenFixture::readFile(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WardenFixture::writeProgram(const QString &name, const QByteArray &body) const
{
    if (!writeFile(name, "#!/bin/sh\n" + body))
        return false;
    // Read, write and execute for the owner only.
    return QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ServiceControl &WardenFixture::open()
{
    m_window = std::make_unique<ServiceControl>(folder(), services, tray);
    m_window->timer->stop();
    // The relay is built beside the warden, not beside the tests.
    m_window->outputRelay = qEnvironmentVariable("ROVANE_OUTPUT_RELAY_EXE");
    return *m_window;
}
