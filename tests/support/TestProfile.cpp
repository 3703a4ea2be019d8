/*
 * Points HOME, the four XDG folders and the user scope of QSettings at a fresh temporary
 * directory, and writes the console's settings file there. The constructor saves each variable's
 * old value before replacing it, and the destructor puts them back. Profiles may therefore nest:
 * an inner one restores the outer one's paths. The folder is the QTemporaryDir member, so it lives
 * as long as the object and is removed with it.
 */
#include "TestProfile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
QByteArray swapEnv(const char *name, const QByteArray &value)
{
    const QByteArray old = qgetenv(name);
    qputenv(name, value);
    return old;
}

void restoreEnv(const char *name, const QByteArray &value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

TestProfile::TestProfile()
{
    const QString root = m_dir.path();
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // Qt accepts a runtime folder only when its owner alone may read, write and enter it, so all
    // other permissions are cleared.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_oldHome = swapEnv("HOME", root.toUtf8());
    m_oldConfig = swapEnv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    m_oldData = swapEnv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    m_oldCache = swapEnv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    m_oldRuntime = swapEnv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    // Both formats are set directly, so QSettings uses the new folder however early it has read
    // the environment.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       root + QStringLiteral("/config"));
    // With test mode off, QStandardPaths answers from the variables just set rather than from its
    // own test folders.
    QStandardPaths::setTestModeEnabled(false);
    // No test reaches the product's web site: the console's update check,
    // on by default, is off at start-up, and any check a test asks for meets
    // a closed port on loopback.
    QSettings console(root + QStringLiteral("/config/Halvard Forge/Rovane/8/Console.conf"),
                      QSettings::IniFormat);
    // Written before any application code reads the file, since the profile is made before the
    // QApplication.
    console.setValue(QStringLiteral("behaviours/checkUpdates"), QStringLiteral("0"));
    console.setValue(QStringLiteral("network/webHost"), QStringLiteral("127.0.0.1:9"));
}

TestProfile::~TestProfile()
{
    // Settings go back to where the enclosing profile (or the user) keeps them.
    const QString config = !m_oldConfig.isEmpty()
                               ? QString::fromLocal8Bit(m_oldConfig)
                               : QString::fromLocal8Bit(m_oldHome) + QStringLiteral("/.config");
    // For example, with XDG_CONFIG_HOME unset and HOME of /home/u, settings go back to
    // /home/u/.config.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    // restoreEnv unsets a variable whose old value was empty, so a variable that was set to an
    // empty string comes back unset.
    restoreEnv("HOME", m_oldHome);
    restoreEnv("XDG_CONFIG_HOME", m_oldConfig);
    restoreEnv("XDG_DATA_HOME", m_oldData);
    restoreEnv("XDG_CACHE_HOME", m_oldCache);
    restoreEnv("XDG_RUNTIME_DIR", m_oldRuntime);
}

QString TestProfile::path(const QString &relative) const
{
    return m_dir.filePath(relative);
}
