#include "tst_console.h"

#include "Console.h"
#include "ConsoleStartup.h"
#include "SecretStore.h"
#include "TestProfile.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QtTest>

namespace {
ScriptedUser *g_user = nullptr;

// A keyring that lives as long as the test run, shared by every store.
class MemorySecretStore : public SecretStore
{
public:
    static QHash<QString, QString> &secrets()
    {
        static QHash<QString, QString> s;
        return s;
    }
    Result read(const QString &key, QString &value) override
    {
        if (!secrets().contains(key))
            return NotFound;
        value = secrets().value(key);
        return Ok;
    }
    Result write(const QString &key, const QString &value) override
    {
        if (value.isEmpty())
            secrets().remove(key);
        else
            secrets().insert(key, value);
        return Ok;
    }
};
} // namespace

void useMemoryKeyring()
{
    SecretStore::setFactory([]() { return std::make_unique<MemorySecretStore>(); });
}

void ScriptedUser::install()
{
    g_user = this;
    ConsoleMessages::setHandler(
        [](ConsoleMessages::Kind kind, const QString &text, QMessageBox::StandardButtons buttons) {
            g_user->shown.append(qMakePair(kind, text));
            if (!g_user->answers.isEmpty())
                return g_user->answers.takeFirst();
            return int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
    ConsoleMessages::setTextHandler(
        [](const QString &, const QString &proposed, QString &answer) {
            g_user->textProposals.append(proposed);
            if (g_user->textAnswers.isEmpty())
                return false;
            answer = g_user->textAnswers.takeFirst();
            return true;
        });
}

void ScriptedUser::uninstall()
{
    g_user = nullptr;
    ConsoleMessages::setHandler(nullptr);
    ConsoleMessages::setTextHandler(nullptr);
}

QStringList ScriptedUser::texts() const
{
    QStringList result;
    for (const auto &entry : shown)
        result.append(entry.second);
    return result;
}

void tst_Console::initTestCase()
{
    ConsoleStartup::applySettingsIdentity();
    useMemoryKeyring();
    // No test may reach for the network.
    qputenv("ROVANE_NO_KEYRING", "1");
}

void tst_Console::init()
{
    // Each case starts from a fresh profile: no settings, no per-user files.
    QSettings().clear();
    QSettings().sync();
    QDir(Console::userDataFolder()).removeRecursively();
    MemorySecretStore::secrets().clear();
    // The update check is never made from a test, and one asked for from
    // the Help menu goes to a closed port on loopback.
    QSettings().setValue(QStringLiteral("behaviours/checkUpdates"), QStringLiteral("0"));
    QSettings().setValue(QStringLiteral("network/webHost"), QStringLiteral("127.0.0.1:9"));
}

void tst_Console::cleanup()
{
    ScriptedUser::uninstall();
}

ROVANE_TEST_MAIN(tst_Console)
