// A console process's output between its relay and the window: the relay
// keeps it under its bound however much comes, and the reader, following
// the files the relay turns over, gets all of it when it keeps up and the
// last part, in order, when it does not; a warden that takes the output up
// again starts on a whole line of its last part.
#include "WardenFixture.h"

#include "BoundedOutput.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
constexpr qint64 Bound = 1024 * 1024;
constexpr qint64 FileBound = Bound / 2;

// Numbered lines, so that any part of it is found at one place only.
QByteArray numberedLines(int first, qint64 bytes)
{
    QByteArray text;
    for (int number = first; text.size() < bytes; ++number)
        text += QByteArray::number(number).rightJustified(15, '0') + '\n';
    return text.left(int(bytes));
}

qint64 onDisk(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(BoundedOutput::previousPath(path)).size();
}

// The relay as the warden starts it, writing into `path`: the test writes
// what a program would into `input`, and `done` ends once the relay has.
struct Relay
{
    int input = -1;
    int done = -1;

    bool start(const QString &path)
    {
        int pipe[2];
        int ended[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0 || ::pipe2(ended, O_CLOEXEC) != 0)
            return false;
        const int output =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ended[1], STDERR_FILENO);
        const QByteArray program = qgetenv("ROVANE_OUTPUT_RELAY_EXE");
        const QByteArray file = QFile::encodeName(path);
        const QByteArray bound = QByteArray::number(FileBound);
        char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(file.constData()),
                        const_cast<char *>(bound.constData()), nullptr};
        pid_t pid = 0;
        const int result = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[0]);
        ::close(ended[1]);
        ::close(output);
        input = pipe[1];
        done = ended[0];
        int status = 0;
        // It leaves a copy of itself behind and ends at once.
        return result == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool write(const QByteArray &bytes) const
    {
        return ::write(input, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
    // Ends the input and waits for the relay to have written it all.
    bool finish()
    {
        ::close(input);
        input = -1;
        char byte;
        pollfd wait{done, POLLIN, 0};
        const bool ended = ::poll(&wait, 1, 60000) == 1 && ::read(done, &byte, 1) == 0;
        ::close(done);
        done = -1;
        return ended;
    }
    ~Relay()
    {
        if (input >= 0)
            ::close(input);
        if (done >= 0)
            ::close(done);
    }
};

QList<qint64> repeated(int count, qint64 size)
{
    QList<qint64> sizes;
    for (int i = 0; i < count; ++i)
        sizes.append(size);
    return sizes;
}

QByteArray takeAll(BoundedOutput &output)
{
    QByteArray all;
    for (QByteArray slice; !(slice = output.take(64 * 1024, 1000)).isEmpty();)
        all += slice;
    return all;
}
} // namespace

class tst_BoundedOutput : public QObject
{
    Q_OBJECT
private slots:
    void relayedAndFollowed_data();
    void relayedAndFollowed();
    void takenUpFromAWholeLine();
};

void tst_BoundedOutput::relayedAndFollowed_data()
{
    QTest::addColumn<QList<qint64>>("writes"); // by the program, one write each
    QTest::addColumn<bool>("keepingUp");       // the reader takes after each write
    QTest::newRow("under the bound") << QList<qint64>{300 * 1024} << false;
    QTest::newRow("far past it, read as it comes") << repeated(48, 64 * 1024) << true;
    QTest::newRow("far past it, read at the end") << repeated(48, 64 * 1024) << false;
    QTest::newRow("in one write, read at the end") << QList<qint64>{3 * Bound} << false;
}

void tst_BoundedOutput::relayedAndFollowed()
{
    QFETCH(QList<qint64>, writes);
    QFETCH(bool, keepingUp);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("farmhand.out"));
    Relay relay;
    QVERIFY(relay.start(path));
    BoundedOutput output;
    QVERIFY(output.open(path));

    QByteArray written;
    QByteArray taken;
    for (const qint64 size : writes) {
        const QByteArray bytes = numberedLines(written.count('\n'), size);
        QVERIFY(relay.write(bytes));
        written += bytes;
        if (keepingUp) {
            // What has been written is read before the next write.
            while (taken.size() < written.size()) {
                taken += takeAll(output);
                QVERIFY(onDisk(path) <= Bound);
            }
        }
    }
    QVERIFY(relay.finish());
    QVERIFY2(onDisk(path) <= Bound, qPrintable(QString::number(onDisk(path))));
    taken += takeAll(output);
    QVERIFY(!output.hasUnread());
    if (keepingUp || written.size() <= FileBound) {
        QCOMPARE(taken.size(), written.size());
        QVERIFY(taken == written);
    } else {
        // The last part, whole from where it starts.
        QVERIFY2(taken.size() >= FileBound && taken.size() <= Bound, qPrintable(QString::number(taken.size())));
        QVERIFY(written.endsWith(taken));
    }
}

// A warden that takes a running program up again shows the last part of
// its output from the start of a line, also when the relay has just begun
// a new file.
void tst_BoundedOutput::takenUpFromAWholeLine()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("farmhand.out"));
    Relay relay;
    QVERIFY(relay.start(path));
    const QByteArray written = numberedLines(0, FileBound + 100 * 16);
    QVERIFY(relay.write(written));
    QVERIFY(relay.finish());
    QCOMPARE(QFileInfo(path).size(), qint64(100 * 16)); // the new file holds the last 100 lines

    BoundedOutput output;
    QVERIFY(output.open(path, 1000 * 16 + 5));
    const QByteArray taken = takeAll(output);
    QCOMPARE(taken, written.right(1000 * 16));
}

int runBoundedOutputTests(int argc, char **argv)
{
    return runTestClass<tst_BoundedOutput>(argc, argv);
}

#include "tst_boundedoutput.moc"
