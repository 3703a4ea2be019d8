// What the network browser takes from avahi-browse: only plain host names
// with IPv4 addresses, whatever a machine announces, and never more output
// than its bound from a program that keeps writing (a fake avahi-browse
// first in PATH). What it takes from smbclient: the disk shares, the
// failures in its own words, the login never on the command line, and a
// smbclient that hangs or floods ended (a fake smbclient first in PATH).
#include <TestProfile.h>
#include <rservice/SmbBrowser.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace RService;

namespace {
// Builds one resolved line of avahi-browse's parsable output: "=", interface, protocol, a service
// name, type, domain, host name, address, port and an empty last field. The service name is always
// "Some Name", so the rows below show that the machine's name comes from the host field:
// "render07.local" comes out as "render07".
QByteArray announcement(const QByteArray &host, const QByteArray &address, const QByteArray &protocol = "IPv4")
{
    // A protocol other than "IPv4" lets a row announce an IPv6 address for the same host.
    return "=;eth0;" + protocol + ";Some Name;_smb._tcp;local;" + host + ";" + address + ";445;\n";
}

// Puts a program of that name first in PATH for the test's lifetime.
class FakeProgram
{
public:
    // m_dir is declared before m_path, so the temporary folder exists before the body writes the
    // program into it, and PATH is read before it is changed.
    FakeProgram(const QString &name, const QByteArray &script)
        : m_path(qgetenv("PATH"))
    {
        QFile program(m_dir.filePath(name));
        program.open(QIODevice::WriteOnly);
        // The script given is the body after a shebang, so it starts on the program's second line.
        program.write("#!/bin/sh\n" + script);
        program.close();
        // Read, write and execute for the owner only; without the execute bit a lookup through
        // PATH would pass the fake by.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepended with ':', so the fake is found before any real program of the same name, with
        // the saved PATH left whole behind it.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    // The destructor body runs before m_dir is removed, so PATH never names a folder that is gone.
    ~FakeProgram() { qputenv("PATH", m_path); }
    // The records a fake writes next to itself ("pid", "arguments" and the rest) are read through
    // this.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// The program whose id a fake wrote to "pid" is no longer running; one
// still running is ended, so that no hanging fake outlives the test.
bool endedAfterItsListing(const FakeProgram &fake)
{
    QFile file(fake.filePath(QStringLiteral("pid")));
    // No "pid" file means the fake never got as far as writing it, so nothing is left to end and
    // this counts as ended.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // toInt gives 0 for text it cannot read; a pid of zero or below would address process groups
    // with kill rather than one process, so such values are taken as nothing to end.
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    // Signal 0 only asks whether the process exists; a non-zero result means it is gone.
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return true;
    ::kill(pid, SIGKILL);
    // The straggler is killed, yet the check still fails, since it should have ended with its
    // listing.
    return false;
}

// A fake smbclient that notes how it was run before it does what `script`
// says: its id, its arguments one a line, the login file it was given and
// the password variables of its environment.
QByteArray recordingSmbclient(const QByteArray &script)
{
    // Each record lands beside the fake, in $0's folder. printf '%s\n' "$@" writes one argument a
    // line, so an argument with a blank stays whole. The loop copies the file named after -A to
    // "login", and the next line copies the file named by $PASSWD_FILE to "password". The grep
    // leaves "environment" empty when no PASSWD variable reached the program.
    return "dir=$(dirname \"$0\")\n"
           "echo $$ > \"$dir/pid\"\n"
           "printf '%s\\n' \"$@\" > \"$dir/arguments\"\n"
           "env | grep '^PASSWD' > \"$dir/environment\"\n"
           "while [ $# -gt 0 ]; do [ \"$1\" = -A ] && cat \"$2\" > \"$dir/login\"; shift; done\n"
           "[ -n \"$PASSWD_FILE\" ] && cat \"$PASSWD_FILE\" > \"$dir/password\"\n"
           + script;
}

// A file the fake never wrote reads as empty, the same as an empty one.
QByteArray contentOf(const FakeProgram &fake, const QString &name)
{
    QFile file(fake.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A domain-qualified login whose password holds a blank, with port 1445: listsSharesWithSmbclient
// expects "FARM" split out as the domain, the password whole in the login file, and "-p" and
// "1445" among the arguments.
const WindowsLogin FarmLogin{QStringLiteral("FARM\\render"), QStringLiteral("s3cret pass"), 1445};
} // namespace

class tst_SmbBrowser : public QObject
{
    Q_OBJECT
private slots:
    // Each *_data slot fills the rows Qt Test runs its namesake with, one run a row.
    void parsesAvahiBrowse_data();
    void parsesAvahiBrowse();
    void dnsSdOutputIsBounded_data();
    void dnsSdOutputIsBounded();
    void parsesShareList_data();
    void parsesShareList();
    void shareListFailures_data();
    void shareListFailures();
    void listsSharesWithSmbclient_data();
    void listsSharesWithSmbclient();
    void loginReachesSmbclientInFilesOnly_data();
    void loginReachesSmbclientInFilesOnly();
    void abandonedShareListingEndsAtOnce();
    void quietNetworkListsNoWorkgroup();
};

// Rows of raw avahi-browse text against the "name=address" strings that must come out, in that
// order.
void tst_SmbBrowser::parsesAvahiBrowse_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("machines");
    const QByteArray good = announcement("render07.local", "10.0.0.7");
    // ".local" is dropped from the name; a host in any other domain, as in the next row, keeps its
    // whole name.
    QTest::newRow("plain") << good << QStringList{"render07=10.0.0.7"};
    QTest::newRow("other domain") << announcement("render07.studio.lan", "10.0.0.7")
                                  << QStringList{"render07.studio.lan=10.0.0.7"};
    // A browse line ("+") carries no address and the resolved line is IPv6, so nothing comes out.
    QTest::newRow("browse line and IPv6") << "+;eth0;IPv4;render07;_smb._tcp;local\n"
                                                 + announcement("render07.local", "fe80::1", "IPv6")
                                          << QStringList{};
    QTest::newRow("once per machine") << good + announcement("render07.local", "10.0.0.8") + good
                                      << QStringList{"render07=10.0.0.7"};
    QTest::newRow("too few fields") << QByteArray("=;eth0;IPv4;broken\n") << QStringList{};
    // A bad announcement is skipped alone; the good one after it still comes out.
    QTest::newRow("control character") << announcement("ren\x01" "der.local", "10.0.0.7") + good
                                       << QStringList{"render07=10.0.0.7"};
    QTest::newRow("line break in name") << announcement("evil\r10.6.6.6.local", "10.0.0.7") << QStringList{};
    QTest::newRow("right-to-left override") << announcement("render\xe2\x80\xae" "gpj.local", "10.0.0.7")
                                            << QStringList{};
    QTest::newRow("not UTF-8") << announcement("\xff\xfe.local", "10.0.0.7") << QStringList{};
    // The length 7 keeps the NUL inside; built from the literal alone, the text would end at it.
    QTest::newRow("NUL byte") << announcement(QByteArray("ren\0der", 7), "10.0.0.7") << QStringList{};
    QTest::newRow("4 MB name") << announcement(QByteArray(4 * 1024 * 1024, 'a'), "10.0.0.7") << QStringList{};
    // 63 characters is the longest label accepted: 64 here is refused, 63 in the next row passes.
    QTest::newRow("label of 64") << announcement(QByteArray(64, 'a') + ".local", "10.0.0.7") << QStringList{};
    QTest::newRow("label of 63") << announcement(QByteArray(63, 'a') + ".local", "10.0.0.7")
                                 << QStringList{QString(63, QLatin1Char('a')) + "=10.0.0.7"};
    // A label may not begin with a hyphen, nor be empty, as "render..lan" in the next row is.
    QTest::newRow("hyphen first") << announcement("-render.local", "10.0.0.7") << QStringList{};
    QTest::newRow("empty label") << announcement("render..lan", "10.0.0.7") << QStringList{};
    QTest::newRow("address with a command") << announcement("render07.local", "not-an-ip;$(id)")
                                            << QStringList{};
    QTest::newRow("address out of range") << announcement("render07.local", "10.0.0.256") << QStringList{};
    QTest::newRow("short address") << announcement("render07.local", "10.7") << QStringList{};
    // A hexadecimal part is refused, though octal parts below are read.
    QTest::newRow("hexadecimal address") << announcement("render07.local", "0x0a.0.0.7") << QStringList{};
    QTest::newRow("blank in address") << announcement("render07.local", " 10.0.0.7") << QStringList{};
    // The address the resolver reaches with the text, in its plain form.
    QTest::newRow("leading zeros are octal") << announcement("render07.local", "010.000.000.001")
                                             << QStringList{"render07=8.0.0.1"};
    // "077" is read as octal, 7 * 8 + 7 = 63; in the row above, "010" gives 8 and "001" gives 1.
    QTest::newRow("octal part") << announcement("render07.local", "10.0.0.077") << QStringList{"render07=10.0.0.63"};
    // A leading zero makes a part octal, and 9 is no octal digit, so the address is refused rather
    // than read as decimal.
    QTest::newRow("not octal") << announcement("render07.local", "10.0.0.09") << QStringList{};
    QTest::newRow("unspecified address") << announcement("render07.local", "0.0.0.0") + good
                                         << QStringList{"render07=10.0.0.7"};
    QTest::newRow("unspecified in octal") << announcement("render07.local", "00.000.0.0") << QStringList{};
    QTest::newRow("broadcast address") << announcement("render07.local", "255.255.255.255") << QStringList{};
    // Names equal but for case are one machine: the first spelling and its address stay.
    QTest::newRow("names differing in case") << announcement("plain.local", "10.0.0.7")
                                                    + announcement("PLAIN.local", "10.0.0.8")
                                             << QStringList{"plain=10.0.0.7"};
}

void tst_SmbBrowser::parsesAvahiBrowse()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, machines);
    QStringList parsed;
    // Every entry must be a Machine; joining name and address lets one comparison check count,
    // order and both values.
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
    // Both announcements go out in one printf: each line break is rewritten as a backslash and
    // "n", which printf turns back into a line break, inside single quotes the shell leaves alone.
    const QByteArray lines = "printf '" + announcement("render07.local", "10.0.0.7").replace("\n", "\\n")
                             + announcement("render08.local", "10.0.0.8").replace("\n", "\\n") + "'\n";
    const QStringList both{"render07=10.0.0.7", "render08=10.0.0.8"};
    QTest::newRow("lists") << lines << true << both << QString();
    // What came before the flood is kept; the program is ended.
    QTest::newRow("floods") << lines + "echo $$ > \"$(dirname \"$0\")/pid\"\nexec yes\n" << false << both
                            << "avahi-browse wrote more than 1 MB and was stopped";
    // tr turns the NUL bytes of /dev/zero into "x" and never writes a line break, so the bound
    // must hold within a single line too.
    QTest::newRow("floods one line") << lines + "echo $$ > \"$(dirname \"$0\")/pid\"\nexec tr '\\0' x < /dev/zero\n"
                                     << false << both << "avahi-browse wrote more than 1 MB and was stopped";
}

void tst_SmbBrowser::dnsSdOutputIsBounded()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, ok);
    QFETCH(QStringList, machines);
    QFETCH(QString, error);
    FakeProgram fake(QStringLiteral("avahi-browse"), script);
    // Far longer than the flood takes to pass the bound: the bound ends it.
    const SmbListing listing = dnsSdMachines(300000, 1024 * 1024);
    QCOMPARE(listing.ok, ok);
    // startsWith with an empty error is always true, so the "lists" row checks only ok and the
    // machines.
    QVERIFY2(listing.error.startsWith(error), qPrintable(listing.error));
    QStringList parsed;
    for (const SmbEntry &entry : listing.entries)
        parsed << entry.name + "=" + entry.address;
    QCOMPARE(parsed, machines);
    // Only the flood rows write "pid"; where it exists, the flooder must already be gone when
    // dnsSdMachines has returned.
    QFile pid(fake.filePath(QStringLiteral("pid")));
    if (pid.open(QIODevice::ReadOnly)) {
        const pid_t flooder = pid_t(pid.readAll().trimmed().toInt());
        QVERIFY(flooder > 0);
        QVERIFY2(::kill(flooder, 0) != 0, "the flooding avahi-browse still runs");
    }
}

void tst_SmbBrowser::parsesShareList_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("shares");
    // Rows of smbclient's bar-separated share lines, type|name|comment, against "name=comment"
    // strings. Only "Disk" lines come out; the IPC and printer shares are dropped, and an empty
    // comment gives "assets=".
    QTest::newRow("disk shares only") << QByteArray("Disk|renders|Frames\nIPC|IPC$|IPC Service\n"
                                                    "Printer|laser|Office\nDisk|assets|\n")
                                      << QStringList{"renders=Frames", "assets="};
    // A name ending in "$" is a hidden share and is left out.
    QTest::newRow("hidden share") << QByteArray("Disk|C$|Default share\nDisk|renders|\n")
                                  << QStringList{"renders="};
    // Only the first two bars split the line; the comment keeps any bar after them.
    QTest::newRow("bar in comment") << QByteArray("Disk|renders|a|b\n") << QStringList{"renders=a|b"};
    // Lines that are not share lines are passed over, and the "\r" of a "\r\n" ending is not kept
    // in the comment "x".
    QTest::newRow("other lines") << QByteArray("Anonymous login successful\nDisk|renders|x\r\n"
                                               "SMB1 disabled -- no workgroup available\n")
                                 << QStringList{"renders=x"};
    // An empty name, a line with one bar and a line with none all give nothing.
    QTest::newRow("no name or no bar") << QByteArray("Disk||empty\nDisk|cut\nDisk\n") << QStringList{};
    // "Diskette" and "XDisk" are refused: the type must be exactly "Disk", not merely begin or end
    // with it.
    QTest::newRow("type is a whole field") << QByteArray("Diskette|renders|\nXDisk|assets|\n")
                                           << QStringList{};
    QTest::newRow("UTF-8 name") << QByteArray("Disk|r\xc3\xa9sultats|\n") << QStringList{"r\u00e9sultats="};
    QTest::newRow("blank inside") << QByteArray("Disk|render output|\n") << QStringList{"render output="};
    // Only names that can be shown and typed as they are come out.
    const QByteArray good("Disk|renders|\n");
    QTest::newRow("escape sequence") << "Disk|\x1b[2Jrenders|\n" + good << QStringList{"renders="};
    QTest::newRow("right-to-left override") << "Disk|render\xe2\x80\xaegpj|\n" + good << QStringList{"renders="};
    QTest::newRow("not UTF-8") << "Disk|\xff\xferenders|\n" + good << QStringList{"renders="};
    // The oversized name is skipped without losing the good line after it.
    QTest::newRow("3,000,000 characters") << "Disk|" + QByteArray(3000000, 'a') + "|\n" + good
                                          << QStringList{"renders="};
    // 80 characters is the longest name taken; 81 is refused.
    QTest::newRow("81 characters") << "Disk|" + QByteArray(81, 'a') + "|\n" << QStringList{};
    QTest::newRow("80 characters") << "Disk|" + QByteArray(80, 'a') + "|\n"
                                   << QStringList{QString(80, QLatin1Char('a')) + "="};
    // A name holding "#", ":", "*" or a double quote is skipped; the good line after them still
    // comes out.
    QTest::newRow("mapping separators") << QByteArray("Disk|a#b|\nDisk|a:b|\nDisk|a*b|\nDisk|a\"b|\n") + good
                                        << QStringList{"renders="};
    // A blank at either end of a name is refused, though the "blank inside" row shows one within
    // it is kept.
    QTest::newRow("blank at an end") << QByteArray("Disk| renders|\nDisk|renders |\n") << QStringList{};
    // As with machines, the first of two names equal but for case stays, with its own comment "A".
    QTest::newRow("names differing in case") << QByteArray("Disk|Renders|A\nDisk|RENDERS|B\n")
                                             << QStringList{"Renders=A"};
}

void tst_SmbBrowser::parsesShareList()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, shares);
    QStringList parsed;
    // Every entry must be a Share; name and comment are joined so one comparison checks both.
    for (const SmbEntry &entry : parseShareList(output)) {
        QCOMPARE(entry.kind, SmbEntry::Share);
        parsed << entry.name + "=" + entry.comment;
    }
    QCOMPARE(parsed, shares);
}

// Rows of what smbclient printed on its output and on its errors, whether the login lacked a
// password, and the text that must come back.
void tst_SmbBrowser::shareListFailures_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<bool>("loginMissing");
    QTest::addColumn<QString>("said");
    const QByteArray refused("session setup failed: NT_STATUS_LOGON_FAILURE\n");
    const QString missing = "the Windows login or password is missing. " + nodeLoginPlaceText();
    const QString denied = "access denied. " + nodeLoginPlaceText();
    // The failure code is in the output alone here; with a login present it reads as access
    // denied, and the next row, with loginMissing set, says the login is missing instead.
    QTest::newRow("refused login") << refused << QByteArray() << false << denied;
    QTest::newRow("refused, no password") << refused << QByteArray() << true << missing;
    QTest::newRow("locked account") << QByteArray() << QByteArray("NT_STATUS_ACCOUNT_LOCKED_OUT\n") << false
                                    << denied;
    // loginMissing changes only what a refused login says; a refused connection is told as such
    // either way.
    QTest::newRow("closed port")
        << QByteArray() << QByteArray("do_connect: Connection to 10.0.0.7 failed (Error NT_STATUS_CONNECTION_REFUSED)\n")
        << true << "connection refused";
    QTest::newRow("no answer") << QByteArray() << QByteArray("NT_STATUS_IO_TIMEOUT\n") << false << "no answer in time";
    QTest::newRow("unreachable") << QByteArray() << QByteArray("(Error NT_STATUS_HOST_UNREACHABLE)\n") << false
                                 << "unreachable";
    // NT_STATUS_UNSUCCESSFUL after a failed connection is told as "not found".
    QTest::newRow("unknown name")
        << QByteArray() << QByteArray("do_connect: Connection to nosuch failed (Error NT_STATUS_UNSUCCESSFUL)\n")
        << false << "not found";
    // The error lines tell, not a comment of the machine's.
    QTest::newRow("code in the output only counts without error lines")
        << QByteArray("Disk|x|NT_STATUS_ACCESS_DENIED\n") << QByteArray("NT_STATUS_CONNECTION_REFUSED\n")
        << false << "connection refused";
    // A failure with no text of its own is given as its error line, unchanged.
    QTest::newRow("other failure") << QByteArray() << QByteArray("tree connect failed: NT_STATUS_INSUFF_SERVER_RESOURCES\n")
                                   << false << "tree connect failed: NT_STATUS_INSUFF_SERVER_RESOURCES";
    // With nothing printed, the exit code passed in is all there is to tell.
    QTest::newRow("nothing said") << QByteArray() << QByteArray() << false << "smbclient ended with exit code 1";
}

void tst_SmbBrowser::shareListFailures()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(bool, loginMissing);
    QFETCH(QString, said);
    // Every row passes exit code 1; only the "nothing said" row shows it in the text.
    QCOMPARE(shareListFailureText(1, output, errors, loginMissing), said);
}

// Rows of a fake smbclient's script and the machine asked for, against the result: ok, the share
// names and the start of the error.
void tst_SmbBrowser::listsSharesWithSmbclient_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("shares");
    QTest::addColumn<QString>("error");
    // The IPC$ line is dropped, leaving "renders".
    QTest::newRow("lists") << QByteArray("printf 'Disk|renders|Frames\\nIPC|IPC$|\\n'\n") << "render07" << true
                           << QStringList{"renders"} << QString();
    // The refusal comes on the output with exit code 1, and the error starts "access denied" as
    // shareListFailureText words it.
    QTest::newRow("refuses") << QByteArray("echo 'session setup failed: NT_STATUS_LOGON_FAILURE'\nexit 1\n")
                             << "render07" << false << QStringList{} << "access denied";
    // What came before the flood is not taken as a list; the program is ended.
    QTest::newRow("floods") << QByteArray("printf 'Disk|renders|\\n'\nexec yes 'Disk|more|'\n") << "render07" << false
                            << QStringList{} << "smbclient wrote more than 4096 KB";
    QTest::newRow("floods one line") << QByteArray("exec tr '\\0' x < /dev/zero\n") << "render07" << false
                                     << QStringList{} << "smbclient wrote more than 4096 KB";
    // The fake sends itself SIGSEGV, so it ends by a signal and not by an exit code.
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$\n") << "render07" << false << QStringList{}
                             << "smbclient crashed.";
    // Never run with a name it would take as an option or a path.
    const QList<QPair<const char *, QString>> invalid{
        {"option", "-Uadmin%x"}, {"path", "render07/share"}, {"line break", "render\n07"}, {"empty", ""}};
    // addRow formats each row's name from the pair's label.
    for (const auto &name : invalid)
        QTest::addRow("%s as name", name.first) << QByteArray("printf 'Disk|renders|\\n'\n") << name.second
                                                << false << QStringList{} << "invalid name";
}

void tst_SmbBrowser::listsSharesWithSmbclient()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, machine);
    QFETCH(bool, ok);
    QFETCH(QStringList, shares);
    QFETCH(QString, error);
    FakeProgram fake(QStringLiteral("smbclient"), recordingSmbclient(script));
    // PASSWD is set in the test's own environment; the "environment" record must stay empty, so
    // for this login neither it nor any other PASSWD variable reaches the program.
    qputenv("PASSWD", "from-the-environment");
    const SmbListing listing = SmbBrowser(FarmLogin, 300000).shares(machine);
    // Unset at once, before any check can end the test early, so later tests never see it.
    qunsetenv("PASSWD");
    // A fake still running after shares() returned is killed there, and the test fails.
    QVERIFY(endedAfterItsListing(fake));
    // For rows with an empty error any text passes the startsWith test.
    QVERIFY2(listing.ok == ok && listing.error.startsWith(error), qPrintable(listing.error));
    QStringList listed;
    for (const SmbEntry &entry : listing.entries)
        listed << entry.name;
    QCOMPARE(listed, shares);
    const QByteArray arguments = contentOf(fake, QStringLiteral("arguments"));
    // For an invalid name smbclient is never started, so "arguments" was never written.
    if (error == QLatin1String("invalid name")) {
        QVERIFY2(arguments.isEmpty(), arguments.constData());
        return;
    }
    // The machine as one argument, the port, and the login in a file only.
    const QList<QByteArray> given = arguments.split('\n');
    // The machine is joined to --list in a single argument, and the port goes as "-p" and "1445"
    // apart.
    QVERIFY2(given.contains("--list=render07") && given.contains("-p") && given.contains("1445"),
             arguments.constData());
    // No argument holds the password, and none ends with the user name.
    QVERIFY2(!arguments.contains("s3cret") && !arguments.contains("render\n"), arguments.constData());
    // The user is split from "FARM\render" into username and domain lines, and the password keeps
    // its blank.
    QCOMPARE(contentOf(fake, QStringLiteral("login")),
             QByteArray("username = render\ndomain = FARM\npassword = s3cret pass\n"));
    QCOMPARE(contentOf(fake, QStringLiteral("environment")), QByteArray());
}

// Rows of a login without domain or port, against the login and password files smbclient must get
// and whether it is told -N.
void tst_SmbBrowser::loginReachesSmbclientInFilesOnly_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("loginFile");
    QTest::addColumn<QByteArray>("passwordFile");
    // Without a password smbclient is told not to ask for one (-N).
    QTest::addColumn<bool>("asksNone");
    // A password with no leading blank goes in the login file, and no password file is made.
    QTest::newRow("password") << "render" << "s3cret" << QByteArray("username = render\npassword = s3cret\n")
                              << QByteArray() << false;
    // The login file's format drops the blanks a value begins with.
    QTest::newRow("leading blanks") << "render" << "  s3cret" << QByteArray("username = render\n")
                                    << QByteArray("  s3cret") << false;
    // An empty password still writes its line, and -N is given as well.
    QTest::newRow("no password") << "render" << "" << QByteArray("username = render\npassword = \n")
                                 << QByteArray() << true;
    // With no user there is no login file and no -A.
    QTest::newRow("no login") << "" << "" << QByteArray() << QByteArray() << true;
}

void tst_SmbBrowser::loginReachesSmbclientInFilesOnly()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, loginFile);
    QFETCH(QByteArray, passwordFile);
    QFETCH(bool, asksNone);
    FakeProgram fake(QStringLiteral("smbclient"), recordingSmbclient("printf 'Disk|renders|\\n'\n"));
    // Port 0: no "-p" may be passed, as checked below.
    const SmbListing listing = SmbBrowser({user, password, 0}, 300000).shares(QStringLiteral("render07"));
    QVERIFY2(listing.ok, qPrintable(listing.error));
    QCOMPARE(contentOf(fake, QStringLiteral("login")), loginFile);
    QCOMPARE(contentOf(fake, QStringLiteral("password")), passwordFile);
    const QList<QByteArray> arguments = contentOf(fake, QStringLiteral("arguments")).split('\n');
    QCOMPARE(arguments.contains("-N"), asksNone);
    // -A appears exactly when there is a user.
    QCOMPARE(arguments.contains("-A"), !user.isEmpty());
    QVERIFY(!arguments.contains("-p"));
    // The trimmed password is searched for, so blanks alone in the arguments never count as a
    // match.
    if (!password.isEmpty())
        QVERIFY(!contentOf(fake, QStringLiteral("arguments")).contains(password.trimmed().toUtf8()));
}

void tst_SmbBrowser::abandonedShareListingEndsAtOnce()
{
    // A machine that never answers: smbclient waits as long as it is let.
    FakeProgram fake(QStringLiteral("smbclient"), recordingSmbclient("exec sleep 600\n"));
    // The flag is shared with the browser; setting it from this thread is what must end the
    // listing.
    const AbandonFlag abandoned = std::make_shared<std::atomic_bool>(false);
    // An hour is far past every wait below, so only the flag can end the listing in time.
    constexpr int AnHour = 3600 * 1000;
    // The lambda holds its own copy of this pointer and writes the result through it; it is read
    // here only once the thread is done.
    auto listing = std::make_shared<SmbListing>();
    std::unique_ptr<QThread> thread(QThread::create([listing, abandoned]() {
        *listing = SmbBrowser(FarmLogin, AnHour, abandoned).shares(QStringLiteral("render07"));
    }));
    thread->start();
    // The flag is set only after the fake has written its id, so the listing is abandoned while
    // smbclient runs and not before it starts.
    QTRY_VERIFY_WITH_TIMEOUT(!contentOf(fake, QStringLiteral("pid")).isEmpty(), 60000);
    *abandoned = true;
    // The bounded wait tells whether the flag ended the listing; the program is checked, and
    // killed if it still runs, before the unbounded wait.
    const bool ended = thread->wait(60000);
    const bool programEnded = endedAfterItsListing(fake);
    // Once a hanging fake is killed the listing can return; waiting here keeps the QThread from
    // being destroyed while it runs.
    thread->wait();
    QVERIFY2(ended, "the abandoned listing still waits for smbclient");
    QVERIFY(programEnded);
    QVERIFY(!listing->ok);
    QCOMPARE(listing->error, QStringLiteral("abandoned"));
}

// Where no master browser answers, the network has no workgroup to list: the
// listing finds nothing and fails in nothing. (Where one answers there is
// nothing to check here.)
void tst_SmbBrowser::quietNetworkListsNoWorkgroup()
{
    if (!SmbBrowser::isAvailable())
        QSKIP("built without libsmbclient");
    const QString lookup = QStandardPaths::findExecutable(QStringLiteral("nmblookup"));
    if (lookup.isEmpty())
        QSKIP("without nmblookup, whether a master browser answers is unknown");
    QProcess probe;
    // "--" ends the options, so "-" is taken as the name to look up and not as an option.
    probe.start(lookup, {QStringLiteral("-M"), QStringLiteral("--"), QStringLiteral("-")});
    QVERIFY(probe.waitForFinished(30000));
    // A normal end with exit code 0 is read as an answer from a master browser, and the test is
    // skipped.
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        QSKIP("a master browser answers on this network");
    // An empty login and 5000 for the browser; on a quiet network the listing must succeed and be
    // empty.
    const SmbListing listing = SmbBrowser(WindowsLogin{}, 5000).workgroups();
    QVERIFY2(listing.ok, qPrintable(listing.error));
    QVERIFY(listing.entries.isEmpty());
}

ROVANE_TEST_MAIN(tst_SmbBrowser)
#include "tst_smbbrowser.moc"
