// The console's preset files: submission presets ("Presets.xml") and the
// node configuration presets ("ConfigPresets.xml").
#include "Console.h"

#include "ConsoleMessages.h"

#include <jobs/JobFiles.h>
#include <jobs/jobPreset.h>
#include <submission/ConfigPresetsFile.h>

#include <QFile>

namespace {

// A file that could not be read is kept aside before the first save
// replaces it; an older copy gives way to the newer one.
QString keepAside(const QString &path)
{
    // The backup is the same path with ".bak" added, so "Presets.xml" is kept as
    // "Presets.xml.bak".
    const QString backup = path + QStringLiteral(".bak");
    // The old backup is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(backup);
    // An empty string means the copy failed, and the callers then show the message that names no
    // backup.
    return QFile::copy(path, backup) ? backup : QString();
}

} // namespace

bool Console::loadSubmissionPresets()
{
    // The old presets are deleted before reading, so a missing or unreadable file leaves the
    // console with no submission presets rather than stale ones.
    qDeleteAll(m_submissionPresets);
    m_submissionPresets.clear();
    const QString path = userDataFile(QStringLiteral("Presets.xml"));
    if (!QFile::exists(path))
        return false;
    QString error;
    if (loadPresetsFile(path, m_submissionPresets, &error))
        return true;
    // The unreadable file is copied aside here, before a later save can overwrite it at the same
    // path.
    const QString backup = keepAside(path);
    ConsoleMessages::warning(this, backup.isEmpty()
                                       ? tr("Presets could not be read from %1:\n%2.").arg(path, error)
                                       : tr("Presets could not be read from %1:\n%2.\nThe file was kept as %3.")
                                             .arg(path, error, backup));
    // False covers both a missing file and an unreadable one; only a successful read returns true.
    return false;
}

bool Console::saveSubmissionPresets()
{
    const QString path = userDataFile(QStringLiteral("Presets.xml"));
    QString error;
    if (!savePresetsFile(path, m_submissionPresets, &error))
        ConsoleMessages::warning(this, tr("Presets won't be saved:\nCannot write file %1:\n%2.").arg(path, error));
    // A failed write never keeps the console from closing.
    return true;
}

bool Console::loadConfigPresets()
{
    const QString path = userDataFile(QStringLiteral("ConfigPresets.xml"));
    // A missing file leaves all three maps untouched and returns false.
    if (!QFile::exists(path))
        return false;
    ConfigPresetMaps maps{m_windowsConfigPresets, m_linuxConfigPresets, m_macConfigPresets};
    QString error;
    const bool read = ConfigPresetsFile::read(path, maps, &error);
    // The maps are copied back whether or not the read succeeded, so the members take whatever
    // state ConfigPresetsFile::read left in them.
    m_windowsConfigPresets = maps.windowsPresets;
    m_linuxConfigPresets = maps.linuxPresets;
    m_macConfigPresets = maps.macPresets;
    if (!read) {
        const QString backup = keepAside(path);
        ConsoleMessages::warning(this, backup.isEmpty()
                                           ? tr("Configuration presets could not be read from %1:\n%2.").arg(path, error)
                                           : tr("Configuration presets could not be read from %1:\n%2.\nThe file was "
                                                "kept as %3.")
                                                 .arg(path, error, backup));
    }
    return read;
}

bool Console::saveConfigPresets(QWidget *parent)
{
    const QString path = userDataFile(QStringLiteral("ConfigPresets.xml"));
    const ConfigPresetMaps maps{m_windowsConfigPresets, m_linuxConfigPresets, m_macConfigPresets};
    QString error;
    if (ConfigPresetsFile::write(path, maps, &error))
        return true;
    // The warning opens over the caller's window when one is given, and over the console
    // otherwise.
    ConsoleMessages::warning(parent ? parent : this,
                             tr("Unable to store presets:\nCannot write file %1:\n%2.").arg(path, error));
    return false;
}
