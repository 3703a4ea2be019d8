// The heap taken by a large download grows in large steps offered for 2 MiB
// pages, and goes back to its usual small steps when the download ends.
#include <rframework/HeapGrowthHint.h>

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <malloc.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Above the C library's per-thread cache, so that freed blocks go back to
// the heap's top.
constexpr size_t RecordSize = 1100;
constexpr qint64 Downloaded = 64 * MiB;

QString transparentPagesMode()
{
    QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch chosen =
        QRegularExpression(QStringLiteral("\\[(\\w+)\\]")).match(QString::fromLatin1(file.readAll()));
    return chosen.captured(1);
}

qint64 hugePagesKiB()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("AnonHugePages:\\s+(\\d+) kB")).match(QString::fromLatin1(file.readAll()));
    return line.hasMatch() ? line.captured(1).toLongLong() : -1;
}

quintptr heapEnd()
{
    return quintptr(sbrk(0));
}

// Keeps `bytes` in records, as a download does, following each.
std::vector<char *> keepRecords(qint64 bytes, RFramework::HeapGrowthHint &hint)
{
    std::vector<char *> records;
    records.reserve(size_t(bytes / qint64(RecordSize)) + 1);
    for (qint64 kept = 0; kept < bytes; kept += qint64(RecordSize)) {
        char *record = static_cast<char *>(malloc(RecordSize));
        memset(record, 1, RecordSize);
        records.push_back(record);
        hint.follow();
    }
    return records;
}

void release(std::vector<char *> &records)
{
    // Newest first: each block joins the heap's top.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        free(*it);
    records.clear();
}

} // namespace

class tst_HeapGrowthHint : public QObject
{
    Q_OBJECT
private slots:
    void onlyLargeDownloadsAreHinted_data();
    void onlyLargeDownloadsAreHinted();
    void grownHeapComesInLargePages();
    void endedHintLetsTheHeapShrink();
};

void tst_HeapGrowthHint::onlyLargeDownloadsAreHinted_data()
{
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("step");
    QTest::newRow("nothing") << qint64(0) << qint64(0);
    QTest::newRow("a few pages") << qint64(7 * MiB) << qint64(0);
    QTest::newRow("smallest hinted") << qint64(8 * MiB) << qint64(8 * MiB);
    QTest::newRow("a farm") << qint64(130 * MiB) << qint64(64 * MiB);
}

void tst_HeapGrowthHint::onlyLargeDownloadsAreHinted()
{
    QFETCH(qint64, expected);
    QFETCH(qint64, step);
    QCOMPARE(RFramework::HeapGrowthHint::stepFor(expected), step);
    RFramework::HeapGrowthHint hint;
    hint.begin(expected);
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    QCOMPARE(hint.isActive(), step > 0);
#endif
    hint.end();
    QVERIFY(!hint.isActive());
}

void tst_HeapGrowthHint::grownHeapComesInLargePages()
{
    if (transparentPagesMode() != QLatin1String("madvise"))
        QSKIP("large pages are not given on request here");
    const qint64 before = hugePagesKiB();
    QVERIFY(before >= 0);
    RFramework::HeapGrowthHint hint;
    hint.begin(Downloaded);
    std::vector<char *> records = keepRecords(Downloaded, hint);
    const qint64 after = hugePagesKiB();
    hint.end();
    release(records);
    // Most of it; a busy machine may not find every large page free.
    QVERIFY2(after - before >= Downloaded / 1024 / 4,
             qPrintable(QStringLiteral("%1 KiB in large pages").arg(after - before)));
}

void tst_HeapGrowthHint::endedHintLetsTheHeapShrink()
{
    // From a heap without free room at its top, whatever ran before.
    malloc_trim(0);
    const quintptr start = heapEnd();
    RFramework::HeapGrowthHint hint;
    hint.begin(Downloaded);
    std::vector<char *> records = keepRecords(Downloaded, hint);
    QVERIFY(heapEnd() - start >= quintptr(Downloaded));
    hint.end();
    release(records);
    // The usual top pad, not the hint's step, is kept when the heap shrinks.
    QVERIFY2(heapEnd() < start + quintptr(4 * MiB),
             qPrintable(QStringLiteral("%1 MiB kept").arg(double(heapEnd() - start) / MiB)));
}

QTEST_GUILESS_MAIN(tst_HeapGrowthHint)
#include "tst_heapgrowthhint.moc"
