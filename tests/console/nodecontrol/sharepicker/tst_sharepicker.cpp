// The drive mapping editor's "..." against a real Samba server on loopback:
// a machine typed by address lists its shares, the chosen one fills the
// path, a machine that refuses or cannot be reached says so, and Cancel
// keeps what was typed. Against a machine that never answers, a new
// listing supersedes the pending one, another machine lists at once while
// that one waits, and quitting waits for none.
#include <NextModal.h>
#include <ProcessProbe.h>
#include <SambaServer.h>
#include <TestProfile.h>
#include <nodecontrol/dialogs/SharePicker.h>
#include <nodecontrol/dialogs/nodeSettingsEditors.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

using RService::WindowsLogin;

namespace {
QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem *topNamed(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

// Types a machine into the picker as a user does and waits for its listing.
QTreeWidgetItem *listMachine(SharePicker *picker, const QString &machine)
{
    picker->machineEdit()->setFocus();
    QTest::keyClicks(picker->machineEdit(), machine);
    QTest::keyClick(picker->machineEdit(), Qt::Key_Return);
    QTreeWidgetItem *item = nullptr;
    const bool listed = QTest::qWaitFor([&]() {
        item = topNamed(picker->tree(), QStringLiteral("\\\\") + machine);
        return item && item->childCount() > 0;
    }, 30000);
    return listed ? item : nullptr;
}

// Accepts connections and never answers.
class SilentServer : public QTcpServer
{
public:
    explicit SilentServer(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0)
    {
        listen(address, port);
    }
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    }
};

const char *const SilentPortVariable = "ROVANE_SILENT_SMB_PORT";

// Asks for the shares of a machine as many times as the user presses Return.
void askShares(SharePicker *picker, const QString &machine, int times)
{
    picker->machineEdit()->setFocus();
    QTest::keyClicks(picker->machineEdit(), machine);
    for (int i = 0; i < times; ++i)
        QTest::keyClick(picker->machineEdit(), Qt::Key_Return);
}

// Puts a smbclient first in PATH, for as long as it lives, that runs
// `script` for a listing of `machine` and the real smbclient for any other.
// The script finds its folder in $dir.
class SmbclientInFront
{
public:
    SmbclientInFront(const QString &machine, const QByteArray &script)
    {
        QFile smbclient(m_dir.filePath(QStringLiteral("smbclient")));
        m_valid = m_dir.isValid() && smbclient.open(QIODevice::WriteOnly);
        if (!m_valid)
            return;
        smbclient.write("#!/bin/sh\n"
                        "dir='" + QFile::encodeName(m_dir.path()) + "'\n"
                        "case \" $* \" in *' --list=" + machine.toLatin1() + " '*)\n"
                        + script + ";;\n"
                        "esac\n"
                        "exec '" + QFile::encodeName(RService::sambaSmbclientProgram()) + "' \"$@\"\n");
        smbclient.close();
        smbclient.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~SmbclientInFront() { qputenv("PATH", m_path); }
    bool isValid() const { return m_valid; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    const QByteArray m_path = qgetenv("PATH");
    bool m_valid = false;
};

// The processes whose ids a stand-in wrote to `file`, one a line, that still
// run.
QList<qint64> stillRunning(const QString &file)
{
    QList<qint64> running;
    for (const QByteArray &line : ProcessProbe::readAll(file).split('\n'))
        if (line.trimmed().toLongLong() > 0 && ProcessProbe::isRunning(line.trimmed().toLongLong()))
            running << line.trimmed().toLongLong();
    return running;
}

// Why shares cannot be listed here (for a skip), or empty.
QString shareListingUnavailable()
{
    if (!RService::SmbBrowser::isAvailable())
        return RService::SmbBrowser::unavailableText();
    if (RService::sambaSmbclientProgram().isEmpty())
        return RService::sambaSmbclientMissingText();
    return QString();
}

QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}
} // namespace

class tst_SharePicker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void picksAShare();
    void listSharesShowsTheShares_data();
    void listSharesShowsTheShares();
    void refusalsSaySo_data();
    void refusalsSaySo();
    void cancelKeepsTheTypedPath();
    void networkListingSaysWhatWasLookedFor();
    void newListingSupersedesThePendingOne();
    void stuckMachineHoldsUpNoOther_data();
    void stuckMachineHoldsUpNoOther();
    void quittingLeavesListingsBehind();
    // Run by quittingLeavesListingsBehind in a program of its own.
    void listsUntilQuit();

private:
    WindowsLogin login(const QString &password, int port) const;

    SambaServer m_samba;
    QString m_skip;
};

void tst_SharePicker::initTestCase()
{
    m_skip = SambaServer::unavailableReason();
    if (m_skip.isEmpty())
        m_skip = shareListingUnavailable();
    QString error;
    if (m_skip.isEmpty() && !m_samba.start({QStringLiteral("renders"), QStringLiteral("assets")}, &error))
        QFAIL(qPrintable(error));
}

void tst_SharePicker::cleanupTestCase()
{
    m_samba.stop();
}

WindowsLogin tst_SharePicker::login(const QString &password, int port) const
{
    return WindowsLogin{m_samba.user(), password, port};
}

void tst_SharePicker::picksAShare()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    AddNetworkDrive editor({}, login(m_samba.password(), m_samba.port()));
    editor.show();
    auto *path = editor.findChild<QLineEdit *>(QStringLiteral("networkPath"));
    QVERIFY(path);
    QStringList listed;
    bool handled = false;
    onNextModal<SharePicker>([&](SharePicker *picker) {
        QTreeWidgetItem *machine = listMachine(picker, QStringLiteral("127.0.0.1"));
        handled = true;
        if (!machine) {
            picker->reject();
            return;
        }
        for (int i = 0; i < machine->childCount(); ++i)
            listed << machine->child(i)->text(0);
        QTreeWidgetItem *share = childNamed(machine, QStringLiteral("renders"));
        picker->tree()->scrollToItem(share);
        QTest::mouseClick(picker->tree()->viewport(), Qt::LeftButton, {},
                          picker->tree()->visualItemRect(share).center());
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("OK")), Qt::LeftButton);
    });
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("pickPath")), Qt::LeftButton);
    QVERIFY(handled);
    listed.sort();
    // The hidden IPC$ share is not offered.
    QCOMPARE(listed, (QStringList{"assets", "renders"}));
    QCOMPARE(path->text(), QStringLiteral("\\\\127.0.0.1\\renders"));
}

// However the user asks for a machine, its shares show under it, open, and
// the status line does not keep telling of the listing.
void tst_SharePicker::listSharesShowsTheShares_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("List shares") << true;
    QTest::newRow("Return") << false;
}

void tst_SharePicker::listSharesShowsTheShares()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, byButton);
    SharePicker picker(login(m_samba.password(), m_samba.port()));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QTest::mouseClick(picker.machineEdit(), Qt::LeftButton);
    QTest::keyClicks(picker.machineEdit(), QStringLiteral("127.0.0.1"));
    if (byButton)
        QTest::mouseClick(picker.findChild<QPushButton *>(QStringLiteral("listShares")), Qt::LeftButton);
    else
        QTest::keyClick(picker.machineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(picker.pendingListings(), 0, 60000);
    QTreeWidgetItem *machine = topNamed(picker.tree(), QStringLiteral("\\\\127.0.0.1"));
    QVERIFY(machine);
    QStringList shown;
    for (int i = 0; i < machine->childCount(); ++i)
        shown << machine->child(i)->text(0);
    shown.sort();
    QCOMPARE(shown, (QStringList{"assets", "renders"}));
    QVERIFY(machine->isExpanded());
    QVERIFY(!picker.tree()->visualItemRect(machine->child(0)).isEmpty());
    QVERIFY2(!picker.statusLabel()->text().startsWith(QLatin1String("Listing")),
             qPrintable(picker.statusLabel()->text()));
}

void tst_SharePicker::refusalsSaySo_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("said");
    QTest::newRow("wrong password") << "wrong" << false
                                    << "access denied. The login and password the console uses on the nodes are "
                                       "set in File > Preferences > Remote Control, under \"Render node services "
                                       "control\".";
    QTest::newRow("closed port") << "" << true << "connection refused";
    QTest::newRow("no password") << "" << false
                                 << "the Windows login or password is missing. The login and password the console "
                                    "uses on the nodes are set in File > Preferences > Remote Control, under "
                                    "\"Render node services control\".";
}

void tst_SharePicker::refusalsSaySo()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, password);
    QFETCH(bool, closedPort);
    QFETCH(QString, said);
    SharePicker picker({m_samba.user(), password, closedPort ? SambaServer::closedPort() : m_samba.port()});
    picker.show();
    QTreeWidgetItem *machine = listMachine(&picker, QStringLiteral("127.0.0.1"));
    QVERIFY(machine);
    QCOMPARE(machine->childCount(), 1);

    QCOMPARE(machine->child(0)->text(0), said);
    // The network's own listing, asked first, may answer after the machine's:
    // the status still tells of the machine the user typed.
    QTRY_COMPARE_WITH_TIMEOUT(picker.pendingListings(), 0, 30000);
    QVERIFY2(picker.statusLabel()->text().contains(said), qPrintable(picker.statusLabel()->text()));
    // The whole text shows below the list, none of it over the list.
    QLabel *status = picker.statusLabel();
    QTRY_VERIFY2(status->height() >= status->heightForWidth(status->width())
                     && status->geometry().top() >= picker.tree()->geometry().bottom(),
                 qPrintable(QStringLiteral("status %1 high at %2, needs %3; list ends at %4")
                                .arg(status->height())
                                .arg(status->geometry().top())
                                .arg(status->heightForWidth(status->width()))
                                .arg(picker.tree()->geometry().bottom())));
    // Nothing to choose: OK keeps the dialog open.
    picker.tree()->setCurrentItem(machine->child(0));
    QTest::mouseClick(buttonNamed(&picker, QStringLiteral("OK")), Qt::LeftButton);
    QVERIFY(picker.isVisible());
}

void tst_SharePicker::cancelKeepsTheTypedPath()
{
    AddNetworkDrive editor({}, login(QStringLiteral("x"), SambaServer::closedPort()));
    editor.show();
    auto *path = editor.findChild<QLineEdit *>(QStringLiteral("networkPath"));
    QTest::keyClicks(path, QStringLiteral("\\\\typed\\share"));
    bool handled = false;
    onNextModal<SharePicker>([&](SharePicker *picker) {
        handled = true;
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("pickPath")), Qt::LeftButton);
    QVERIFY(handled);
    QCOMPARE(path->text(), QStringLiteral("\\\\typed\\share"));
}

void tst_SharePicker::networkListingSaysWhatWasLookedFor()
{
    if (!RService::SmbBrowser::isAvailable())
        QSKIP(qPrintable(RService::SmbBrowser::unavailableText()));
    // Loopback has no workgroup to find.
    SharePicker picker({QStringLiteral("render"), QStringLiteral("x"), SambaServer::closedPort()});
    picker.show();
    QTRY_COMPARE_WITH_TIMEOUT(picker.pendingListings(), 0, 60000);
    const QString status = picker.statusLabel()->text();
    QVERIFY2(status.startsWith(QLatin1String("No workgroup or domain was found on the local network")),
             qPrintable(status));
    QVERIFY2(status.endsWith(QLatin1String("Type a machine's name or address above to list its shares.")),
             qPrintable(status));
}

void tst_SharePicker::newListingSupersedesThePendingOne()
{
    const QString unavailable = shareListingUnavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    // A machine that answers only once let go, and then that it timed out;
    // each smbclient run for it notes its id.
    SmbclientInFront smbclient(QStringLiteral("127.0.0.1"), "echo $$ >> \"$dir/started\"\n"
                                                            "while [ -e \"$dir/hold\" ]; do sleep 0.1; done\n"
                                                            "echo NT_STATUS_IO_TIMEOUT >&2\n"
                                                            "exit 1\n");
    QVERIFY(smbclient.isValid());
    QFile hold(smbclient.filePath(QStringLiteral("hold")));
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();
    const QString started = smbclient.filePath(QStringLiteral("started"));
    constexpr int AnHour = 3600 * 1000;
    SharePicker picker({QStringLiteral("render"), QStringLiteral("x"), SambaServer::closedPort()}, nullptr, AnHour);
    picker.show();
    // Eight presses, as a user who sees nothing come: the first once its
    // smbclient waits for the machine.
    askShares(&picker, QStringLiteral("127.0.0.1"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!stillRunning(started).isEmpty(), 60000);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(picker.machineEdit(), Qt::Key_Return);
    QVERIFY(picker.pendingListings() <= 2);
    // Those asked before the last end, and the smbclient of any that had
    // begun with them, while the last one still waits: nothing but it
    // runs once the network's own listing is over.
    QTRY_VERIFY_WITH_TIMEOUT(picker.pendingListings() == 1 && RService::detachedWorkInProgress() == 1
                                 && stillRunning(started).size() == 1,
                             60000);

    // The machine asked again stays open for what it brings.
    QTreeWidgetItem *asked = topNamed(picker.tree(), QStringLiteral("\\\\127.0.0.1"));
    QVERIFY(asked);
    QVERIFY(asked->isExpanded());

    // The listing asked last is the one whose outcome shows.
    QVERIFY(hold.remove());
    QTreeWidgetItem *machine = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((machine = topNamed(picker.tree(), QStringLiteral("\\\\127.0.0.1")))
                                 && machine->childCount() > 0,
                             60000);
    QCOMPARE(machine->child(0)->text(0), QStringLiteral("no answer in time"));
    QVERIFY2(picker.statusLabel()->text().contains(QLatin1String("no answer in time")),
             qPrintable(picker.statusLabel()->text()));
    QTRY_COMPARE_WITH_TIMEOUT(RService::detachedWorkInProgress(), 0, 60000);
    QCOMPARE(stillRunning(started), QList<qint64>());
}

void tst_SharePicker::stuckMachineHoldsUpNoOther_data()
{
    QTest::addColumn<bool>("hangingSmbclient");
    // smbclient gives a silent server up after 20 s; one that hangs never.
    QTest::newRow("silent server") << false;
    QTest::newRow("hanging smbclient") << true;
}

void tst_SharePicker::stuckMachineHoldsUpNoOther()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, hangingSmbclient);
    const QString stuckMachine = QStringLiteral("127.0.0.2");
    // Beside the Samba server, on the same port: a machine that never answers.
    SilentServer silent(QHostAddress(stuckMachine), quint16(m_samba.port()));
    QVERIFY2(silent.isListening(), qPrintable(silent.errorString()));
    std::optional<SmbclientInFront> smbclient;
    if (hangingSmbclient) {
        smbclient.emplace(stuckMachine, "echo $$ > \"$dir/pid.new\" && mv \"$dir/pid.new\" \"$dir/pid\"\n"
                                        "exec sleep 600\n");
        QVERIFY(smbclient->isValid());
    }
    const QString hangingPid = smbclient ? smbclient->filePath(QStringLiteral("pid")) : QString();
    constexpr int AnHour = 3600 * 1000;
    SharePicker picker({m_samba.user(), m_samba.password(), m_samba.port()}, nullptr, AnHour);
    picker.show();
    askShares(&picker, stuckMachine, 1);
    QTRY_VERIFY_WITH_TIMEOUT(hangingSmbclient ? QFile::exists(hangingPid) : silent.connections > 0, 60000);
    const qint64 hanging = ProcessProbe::readAll(hangingPid).trimmed().toLongLong();
    QVERIFY(!hangingSmbclient || hanging > 0);
    const auto endHanging = qScopeGuard([hanging]() {
        if (hanging > 0 && ProcessProbe::isRunning(hanging))
            ::kill(pid_t(hanging), SIGKILL);
    });
    picker.machineEdit()->clear();

    // The user moves on: the other machine's shares come without waiting for
    // the stuck one.
    QTreeWidgetItem *machine = listMachine(&picker, QStringLiteral("127.0.0.1"));
    QVERIFY(machine);
    // The hanging smbclient is ended as the user moved on, if not already by
    // the time the shares came; left, it would sleep for ten minutes.
    if (hanging > 0)
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessProbe::isRunning(hanging), 60000);
    QStringList listed;
    for (int i = 0; i < machine->childCount(); ++i)
        listed << machine->child(i)->text(0);
    listed.sort();
    QCOMPARE(listed, (QStringList{"assets", "renders"}));
    QVERIFY2(!picker.statusLabel()->text().contains(stuckMachine), qPrintable(picker.statusLabel()->text()));
    QTreeWidgetItem *stuck = topNamed(picker.tree(), QStringLiteral("\\\\") + stuckMachine);
    QVERIFY(stuck);
    QVERIFY(!stuck->isExpanded());
    QCOMPARE(stuck->childCount(), 0);
}

void tst_SharePicker::quittingLeavesListingsBehind()
{
    const QString unavailable = shareListingUnavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    SilentServer silent;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(SilentPortVariable), QString::number(silent.serverPort()));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("listsUntilQuit")});
    QVERIFY(program.waitForStarted());
    // Its listing reached the server, which will never answer it: quit.
    QVERIFY(silent.waitForNewConnection(60000));
    program.write("quit\n");
    // The listing waits an hour: a program that waited for it would not end.
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    const QByteArray said = program.readAllStandardOutput();
    QVERIFY2(ended, said.constData());
    QVERIFY2(program.exitCode() == 0 && said.contains("PASS   : tst_SharePicker::listsUntilQuit()"), said.constData());
}

void tst_SharePicker::listsUntilQuit()
{
    const int port = qEnvironmentVariableIntValue(SilentPortVariable);
    if (port <= 0)
        QSKIP("run by quittingLeavesListingsBehind");
    constexpr int AnHour = 3600 * 1000;
    auto picker = std::make_unique<SharePicker>(WindowsLogin{QStringLiteral("render"), QStringLiteral("x"), port},
                                                nullptr, AnHour);
    picker->show();
    askShares(picker.get(), QStringLiteral("127.0.0.1"), 8);
    std::string line;
    std::getline(std::cin, line);
    picker.reset();
}

ROVANE_TEST_MAIN(tst_SharePicker)
#include "tst_sharepicker.moc"
