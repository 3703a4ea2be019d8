// What the network browser takes from avahi-browse: only plain host names
// with IPv4 addresses, whatever a machine announces, and never more output
// than its bound from a program that keeps writing (a fake avahi-browse
// first in PATH).
#include <TestProfile.h>
#include <rservice/SmbBrowser.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace RService;

namespace {
QByteArray announcement(const QByteArray &host, const QByteArray &address, const QByteArray &protocol = "IPv4")
{
    return "=;eth0;" + protocol + ";Some Name;_smb._tcp;local;" + host + ";" + address + ";445;\n";
}

// Puts a program named avahi-browse first in PATH for the test's lifetime.
class FakeAvahiBrowse
{
public:
    explicit FakeAvahiBrowse(const QByteArray &script)
        : m_path(qgetenv("PATH"))
    {
        QFile program(m_dir.filePath(QStringLiteral("avahi-browse")));
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\n" + script);
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FakeAvahiBrowse() { qputenv("PATH", m_path); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};
} // namespace

class tst_SmbBrowser : public QObject
{
    Q_OBJECT
private slots:
    void parsesAvahiBrowse_data();
    void parsesAvahiBrowse();
    void dnsSdOutputIsBounded_data();
    void dnsSdOutputIsBounded();
};

void tst_SmbBrowser::parsesAvahiBrowse_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("machines");
    const QByteArray good = announcement("render07.local", "10.0.0.7");
    QTest::newRow("plain") << good << QStringList{"render07=10.0.0.7"};
    QTest::newRow("other domain") << announcement("render07.studio.lan", "10.0.0.7")
                                  << QStringList{"render07.studio.lan=10.0.0.7"};
    QTest::newRow("browse line and IPv6") << "+;eth0;IPv4;render07;_smb._tcp;local\n"
                                                 + announcement("render07.local", "fe80::1", "IPv6")
                                          << QStringList{};
    QTest::newRow("once per machine") << good + announcement("render07.local", "10.0.0.8") + good
                                      << QStringList{"render07=10.0.0.7"};
    QTest::newRow("too few fields") << QByteArray("=;eth0;IPv4;broken\n") << QStringList{};
    QTest::newRow("control character") << announcement("ren\x01" "der.local", "10.0.0.7") + good
                                       << QStringList{"render07=10.0.0.7"};
    QTest::newRow("line break in name") << announcement("evil\r10.6.6.6.local", "10.0.0.7") << QStringList{};
    QTest::newRow("right-to-left override") << announcement("render\xe2\x80\xae" "gpj.local", "10.0.0.7")
                                            << QStringList{};
    QTest::newRow("not UTF-8") << announcement("\xff\xfe.local", "10.0.0.7") << QStringList{};
    QTest::newRow("NUL byte") << announcement(QByteArray("ren\0der", 7), "10.0.0.7") << QStringList{};
    QTest::newRow("4 MB name") << announcement(QByteArray(4 * 1024 * 1024, 'a'), "10.0.0.7") << QStringList{};
    QTest::newRow("label of 64") << announcement(QByteArray(64, 'a') + ".local", "10.0.0.7") << QStringList{};
    QTest::newRow("label of 63") << announcement(QByteArray(63, 'a') + ".local", "10.0.0.7")
                                 << QStringList{QString(63, QLatin1Char('a')) + "=10.0.0.7"};
    QTest::newRow("hyphen first") << announcement("-render.local", "10.0.0.7") << QStringList{};
    QTest::newRow("empty label") << announcement("render..lan", "10.0.0.7") << QStringList{};
    QTest::newRow("address with a command") << announcement("render07.local", "not-an-ip;$(id)")
                                            << QStringList{};
    QTest::newRow("address out of range") << announcement("render07.local", "10.0.0.256") << QStringList{};
    QTest::newRow("short address") << announcement("render07.local", "10.7") << QStringList{};
    QTest::newRow("hexadecimal address") << announcement("render07.local", "0x0a.0.0.7") << QStringList{};
    QTest::newRow("blank in address") << announcement("render07.local", " 10.0.0.7") << QStringList{};
}

void tst_SmbBrowser::parsesAvahiBrowse()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, machines);
    QStringList parsed;
    for (const SmbEntry &entry : parseAvahiBrowse(output)) {
        QCOMPARE(entry.kind, SmbEntry::Machine);
        parsed << entry.name + "=" + entry.address;
    }
    QCOMPARE(parsed, machines);
}

void tst_SmbBrowser::dnsSdOutputIsBounded_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("machines");
    QTest::addColumn<QString>("error");
    const QByteArray lines = "printf '" + announcement("render07.local", "10.0.0.7").replace("\n", "\\n")
                             + announcement("render08.local", "10.0.0.8").replace("\n", "\\n") + "'\n";
    const QStringList both{"render07=10.0.0.7", "render08=10.0.0.8"};
    QTest::newRow("lists") << lines << true << both << QString();
    // What came before the flood is kept; the program is ended.
    QTest::newRow("floods") << lines + "echo $$ > \"$(dirname \"$0\")/pid\"\nexec yes\n" << false << both
                            << "avahi-browse wrote more than 1 MB and was stopped";
    QTest::newRow("floods one line") << lines + "echo $$ > \"$(dirname \"$0\")/pid\"\nexec tr '\\0' x < /dev/zero\n"
                                     << false << both << "avahi-browse wrote more than 1 MB and was stopped";
}

void tst_SmbBrowser::dnsSdOutputIsBounded()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, ok);
    QFETCH(QStringList, machines);
    QFETCH(QString, error);
    FakeAvahiBrowse fake(script);
    // Far longer than the flood takes to pass the bound: the bound ends it.
    const SmbListing listing = dnsSdMachines(300000, 1024 * 1024);
    QCOMPARE(listing.ok, ok);
    QVERIFY2(listing.error.startsWith(error), qPrintable(listing.error));
    QStringList parsed;
    for (const SmbEntry &entry : listing.entries)
        parsed << entry.name + "=" + entry.address;
    QCOMPARE(parsed, machines);
    QFile pid(fake.filePath(QStringLiteral("pid")));
    if (pid.open(QIODevice::ReadOnly)) {
        const pid_t flooder = pid_t(pid.readAll().trimmed().toInt());
        QVERIFY(flooder > 0);
        QVERIFY2(::kill(flooder, 0) != 0, "the flooding avahi-browse still runs");
    }
}

ROVANE_TEST_MAIN(tst_SmbBrowser)
#include "tst_smbbrowser.moc"
