// The output file of a console process under its bound: the thread empties
// it as soon as a write takes it past the bound, with no one taking, and
// the taker then gets the unread last part, in order, before what the file
// holds since.
#include "WardenFixture.h"

#include "BoundedOutput.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qint64 Bound = 1024 * 1024;

// Numbered lines, so that any part of it is found at one place only.
QByteArray numberedLines(int first, qint64 bytes)
{
    QByteArray text;
    for (int number = first; text.size() < bytes; ++number)
        text += QByteArray::number(number).rightJustified(15, '0') + '\n';
    return text.left(int(bytes));
}
} // namespace

class tst_BoundedOutput : public QObject
{
    Q_OBJECT
private slots:
    void unreadTailKept_data();
    void unreadTailKept();
};

void tst_BoundedOutput::unreadTailKept_data()
{
    QTest::addColumn<QList<qint64>>("writes"); // by the program, one write each
    QTest::addColumn<qint64>("taken");         // in the end: the last bytes of it all
    QTest::newRow("under the bound") << QList<qint64>{512 * 1024} << qint64(512 * 1024);
    QTest::newRow("past the bound") << QList<qint64>{3 * Bound} << Bound;
    QTest::newRow("kept, then more") << QList<qint64>{Bound + Bound / 2, 200 * 1024} << Bound + 200 * 1024;
}

void tst_BoundedOutput::unreadTailKept()
{
    QFETCH(QList<qint64>, writes);
    QFETCH(qint64, taken);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("farmhand.out"));
    // The program's side: it appends, as through its standard output.
    const int program = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    QVERIFY(program >= 0);
    const auto closeProgram = qScopeGuard([program] { ::close(program); });

    BoundedOutput output(Bound);
    QVERIFY(output.open(path));
    std::atomic<int> told{0};
    output.startBounding([&told] { ++told; });

    QByteArray written;
    for (const qint64 size : writes) {
        const QByteArray bytes = numberedLines(written.count('\n'), size);
        QCOMPARE(::write(program, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        written += bytes;
        // Emptied by the thread alone once past the bound.
        if (size > Bound)
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), qint64(0), 60000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(told > 0, 60000);

    QByteArray all;
    for (QByteArray slice; !(slice = output.take(64 * 1024, 1000)).isEmpty();)
        all += slice;
    QVERIFY(!output.hasUnread());
    QCOMPARE(all.size(), int(taken));
    QVERIFY(all == written.right(int(taken)));
    output.stopBounding();
}

int runBoundedOutputTests(int argc, char **argv)
{
    return runTestClass<tst_BoundedOutput>(argc, argv);
}

#include "tst_boundedoutput.moc"
