// The services' configuration files the warden edits: a file that reads is
// saved to a text that reads back to the same sections and text, and a value
// set reads back after saving.
#include "FuzzTarget.h"

#include <rframework/CRConfigManager.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}
} // namespace

ROVANE_FUZZ_TARGET(wardenconfig)
{
    const QString path = folder().filePath(QStringLiteral("fh.conf"));
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzzCheck(file.write(input) == input.size());
    }
    RFramework::CRConfigManager config;
    if (!RFramework::LoadConfigFile(config, path))
        return;
    const QStringList sections = config.sections();
    for (const QString &section : sections)
        (void)config.value(section, QStringLiteral("management_port"), QStringLiteral("9785"));

    const QString saved = folder().filePath(QStringLiteral("saved.conf"));
    fuzzCheck(RFramework::SaveConfigFile(config, saved));
    RFramework::CRConfigManager again;
    fuzzCheck(RFramework::LoadConfigFile(again, saved));
    fuzzCheck(again.sections() == sections);
    fuzzCheck(again.text() == config.text());

    // A value set is read back, whatever the file held before.
    if (again.setValue(QStringLiteral("Network"), QStringLiteral("management_port"), QStringLiteral("9786"))) {
        fuzzCheck(again.value(QStringLiteral("Network"), QStringLiteral("management_port")) == QLatin1String("9786"));
        fuzzCheck(RFramework::SaveConfigFile(again, saved));
        RFramework::CRConfigManager third;
        fuzzCheck(RFramework::LoadConfigFile(third, saved));
        fuzzCheck(third.value(QStringLiteral("Network"), QStringLiteral("management_port")) == QLatin1String("9786"));
    }
}
