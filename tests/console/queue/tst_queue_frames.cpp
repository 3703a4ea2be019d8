// Sequence masks, the frames check on a temporary folder and its
// resubmission of missing ranges, and the frames check options dialog.
#include "tst_queue.h"

#include "ModalDialogDriver.h"

#include <JobViewFramesCheckOptions.h>
#include <framesCheckPacket.h>
#include <framesCheckWindow.h>
#include <inspectjob.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rframework/RFileSystem.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using RFramework::RFileSystem;

namespace {

// Fills the file with size bytes of 'x', so its size on disk is exactly size. A failed open is
// recorded by QVERIFY, which returns from this helper only, not from the calling test.
void writeFile(const QString &path, int size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Joins the first three column texts of each top-level row with single spaces, in tree order, so a
// whole row compares as one string such as "3 - 4 0 Missing".
QStringList rows(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = tree->topLevelItem(i);
        texts << QStringLiteral("%1 %2 %3").arg(row->text(0), row->text(1), row->text(2));
    }
    return texts;
}

// Every call rewrites job 12 of the model. A later call replaces the mask and numbering set by an
// earlier one, and a window already holding that job reads the new values on its next start.
job *frameJob(jobsBaseModel *model, const QString &mask, int total, int number, int step)
{
    job *item = model->findJob(12);
    item->setAttributeString(QStringLiteral("expected_mask"), mask, true, false);
    item->setAttributeString(QStringLiteral("total_frames"), QString::number(total), true, false);
    item->setAttributeString(QStringLiteral("number_by"), QString::number(number), true, false);
    item->setAttributeString(QStringLiteral("step_by"), QString::number(step), true, false);
    return item;
}

} // namespace

// Each row gives a path, the mask expected from it, a frame number, and the file expected when
// that number is put into the mask.
void tst_Queue::sequenceMasks_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("padded") << QByteArray("/out/shot.0012.exr") << QByteArray("/out/shot.####.exr")
                            << 7 << QByteArray("/out/shot.0007.exr");
    // The number 123 is wider than the two '#' and is written whole. The marks set a minimum width
    // with zero padding, as 7 becomes 0007 under four marks in the first row.
    QTest::newRow("wider number") << QByteArray("/o/a_01.png") << QByteArray("/o/a_##.png") << 123
                                  << QByteArray("/o/a_123.png");
    // Only the run of digits in the file name itself becomes marks. The digits of v2, take3 and
    // mp4 stay, and 5 is padded to 05.
    QTest::newRow("digits in folder and extension")
        << QByteArray("/v2/take3/frame10.mp4") << QByteArray("/v2/take3/frame##.mp4") << 5
        << QByteArray("/v2/take3/frame05.mp4");
    // A name without a frame number gives an empty mask, and an empty mask gives an empty file
    // name.
    QTest::newRow("no number") << QByteArray("/out/final.exr") << QByteArray() << 1
                               << QByteArray();
}

void tst_Queue::sequenceMasks()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, mask);
    QFETCH(int, number);
    QFETCH(QByteArray, file);
    // The mask taken from the path is fed back with the number, so both conversions are checked
    // against the same row.
    QCOMPARE(RFileSystem::GetSequenceMask(path), mask);
    QCOMPARE(RFileSystem::GetFileFromMask(mask, number), file);
}

void tst_Queue::framesCheckFindsMissingRanges()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Frames 3 and 4 are left out. Frames 1 and 2 get 100 and 300 bytes and the others 10, so the
    // first good run reads 200, the mean of 100 and 300, and the run from 5 to 10 reads 10.
    for (int frame : {1, 2, 5, 6, 7, 8, 9, 10})
        writeFile(dir.filePath(QStringLiteral("shot.%1.exr").arg(frame, 4, 10, QLatin1Char('0'))),
                  frame == 1 ? 100 : (frame == 2 ? 300 : 10));
    const QString mask = dir.filePath(QStringLiteral("shot.####.exr"));
    job *item = frameJob(m_fixture->model(), mask, 10, 1, 1);
    item->setAttributeString(QStringLiteral("start_frame"), QStringLiteral("1"), true, false);
    item->setAttributeString(QStringLiteral("by_frame"), QStringLiteral("1"), true, false);
    // The job counts as requeued twice; the job sent below carries 3, one more.
    item->setRequeued(2);

    // The window takes its mask field from the job's expected_mask attribute.
    framesCheckWindow window(item, &m_fixture->hub(), m_fixture->model());
    QCOMPARE(window.maskField()->text(), mask);
    // Invoked by name on an object of this thread, the slot runs at once, so the tree is full when
    // the call returns.
    QMetaObject::invokeMethod(&window, "start");
    QCOMPARE(rows(window.tree()), (QStringList{"1 - 2 200 Good", "3 - 4 0 Missing",
                                               "5 - 10 10 Good"}));
    auto *queueWrong = window.findChild<QPushButton *>(QStringLiteral("queueWrong"));
    auto *queueSelection = window.findChild<QPushButton *>(QStringLiteral("queueSelection"));
    // With nothing selected, only the button for the wrong ranges can act.
    QVERIFY(queueWrong->isEnabled());
    QVERIFY(!queueSelection->isEnabled());

    // Queue the invalid ranges: one new job for frames 3 to 4.
    {
        // The driver answers the question the slot raises with Yes; waitUntilDone reports whether
        // it did.
        ModalDialogDriver driver;
        driver.pressButton(QStringLiteral("Yes"));
        QMetaObject::invokeMethod(&window, "queueWrong");
        QVERIFY(driver.waitUntilDone());
    }
    Requests sent = m_fixture->takeRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().first, 836);
    job submitted(-1);
    // The request's payload is read back into a fresh job to check the fields of the resubmitted
    // range.
    QVERIFY(unmarshallJob(sent.first().second, &submitted));
    QString value;
    submitted.attributeString(QStringLiteral("start_frame"), value);
    QCOMPARE(value, QStringLiteral("3"));
    submitted.attributeString(QStringLiteral("end_frame"), value);
    QCOMPARE(value, QStringLiteral("4"));
    submitted.attributeString(QStringLiteral("number_by"), value);
    // number_by follows the first missing frame, 3, rather than the 1 of the checked job.
    QCOMPARE(value, QStringLiteral("3"));
    // The new job takes the old name with "_Requeued" added.
    QCOMPARE(submitted.getName(), QByteArray("job 12_Requeued"));
    QCOMPARE(submitted.getRequeued(), 3);

    // Queue selection also takes a good run; answering No sends nothing.
    window.tree()->topLevelItem(0)->setSelected(true);
    // Selecting the first row, the good run from 1 to 2, is what enables the selection button.
    QVERIFY(queueSelection->isEnabled());
    {
        ModalDialogDriver no;
        no.pressButton(QStringLiteral("No"));
        QMetaObject::invokeMethod(&window, "queueSelection");
        QVERIFY(no.waitUntilDone());
        QVERIFY(m_fixture->takeRequests().isEmpty());
    }
    {
        ModalDialogDriver yes;
        yes.pressButton(QStringLiteral("Yes"));
        QMetaObject::invokeMethod(&window, "queueSelection");
        QVERIFY(yes.waitUntilDone());
    }
    sent = m_fixture->takeRequests();
    QCOMPARE(sent.size(), 1);

    // The job leaves the queue while the question is open: nothing is sent
    // and nothing reads the job that is gone.
    ModalDialogDriver gone;
    gone.pressButton(QStringLiteral("Yes"));
    // The zero timer fires inside the modal question's event loop. Job 12 therefore leaves the
    // model after the question is asked and before it is answered.
    QTimer::singleShot(0, [this]() { m_fixture->model()->removeJob(12); });
    QMetaObject::invokeMethod(&window, "queueWrong");
    QVERIFY(gone.waitUntilDone());
    QVERIFY(m_fixture->takeRequests().isEmpty());
}

void tst_Queue::framesCheckSizeTest_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<quint64>("exact");
    QTest::addColumn<quint64>("minimum");
    QTest::addColumn<quint64>("maximum");
    // Each outcome is one digit, for files of 999, 1000, 2000 and 2001 bytes in that order: 0 is
    // good and 2 is a size the test rejects. In the first row both bounds count as inside, so only
    // 999 and 2001 fail.
    QTest::addColumn<QString>("statuses");
    // Files of 999, 1000, 2000 and 2001 bytes.
    QTest::newRow("range bounds are good") << true << quint64(0) << quint64(1000)
                                           << quint64(2000) << "2002";
    // A minimum above the maximum leaves no size inside the range, so all four sizes fail.
    QTest::newRow("minimum above maximum") << true << quint64(0) << quint64(3000)
                                           << quint64(10) << "2222";
    // With range off, only the exact size of 2000 passes, and minimum and maximum are not read.
    QTest::newRow("exact") << false << quint64(2000) << quint64(0) << quint64(0) << "2202";
}

void tst_Queue::framesCheckSizeTest()
{
    QFETCH(bool, range);
    QFETCH(quint64, exact);
    QFETCH(quint64, minimum);
    QFETCH(quint64, maximum);
    QFETCH(QString, statuses);
    framesCheckWindow::SizeTest test;
    test.enabled = true;
    test.range = range;
    test.exact = exact;
    test.minimum = minimum;
    test.maximum = maximum;
    QString result;
    for (quint64 size : {999ULL, 1000ULL, 2000ULL, 2001ULL})
        result += QString::number(framesCheckWindow::outcome(true, size, test));
    QCOMPARE(result, statuses);
    // Without the size test any present file is good, also an empty one.
    QCOMPARE(framesCheckWindow::outcome(true, 0, framesCheckWindow::SizeTest()), 0);
    // A missing file gives 1 whatever the size test says.
    QCOMPARE(framesCheckWindow::outcome(false, 0, test), 1);
}

void tst_Queue::framesCheckBoundsPeerFrameCount()
{
    QTemporaryDir dir;
    // The folder stays empty, so every frame checked is missing.
    const QString mask = dir.filePath(QStringLiteral("f.#.png"));
    // A frame count far beyond anything sane: the check stops at its limit,
    // says so and keeps the window usable.
    job *item = frameJob(m_fixture->model(), mask, 2000000000, 1, 1);
    // Job 12 now asks for two billion frames, numbered from 1 in steps of 1.
    framesCheckWindow window(item, &m_fixture->hub(), m_fixture->model());
    {
        ModalDialogDriver driver;
        // The check reports its limit in a message box. The driver presses Ok and keeps the text,
        // and the first dialog's text must name the requested count.
        driver.pressButton(QStringLiteral("Ok"));
        QMetaObject::invokeMethod(&window, "start");
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.seenDialogs().value(0).contains(QStringLiteral("2000000000")));
    }
    QCOMPARE(window.packets().size(), 1);
    // The single packet holds MaximumFrames frames, not the two billion asked for.
    QCOMPARE(window.packets().first()->count, int(framesCheckWindow::MaximumFrames));

    // Numbers that would pass the largest int end the walk.
    frameJob(m_fixture->model(), mask, 5, 2147483000, 1000);
    // Numbering from 2147483000 in steps of 1000 makes the second frame 2147484000, past the
    // largest int of 2147483647. Only the first frame is listed, and it is missing because nothing
    // is on disk.
    QMetaObject::invokeMethod(&window, "start");
    QCOMPARE(rows(window.tree()), QStringList{"2147483000 - 2147483000 0 Missing"});

    // Missing or zero totals leave an empty tree.
    item->setAttributeString(QStringLiteral("total_frames"), QStringLiteral("0"), true, false);
    // A total of 0 gives no rows.
    QMetaObject::invokeMethod(&window, "start");
    QCOMPARE(window.tree()->topLevelItemCount(), 0);
}

void tst_Queue::framesCheckOptionsDialog()
{
    // Empty check types select type 0, which disables the file check chooser and the limit fields.
    // The first number, 7, is shown as the high limit and the second, 3, as the low one.
    JobViewFramesCheckOptions none(QString(), QString(), 7, 3, 1, nullptr);
    QCOMPARE(none.frameCheckType(), 0);
    QVERIFY(!none.fileCheckBox()->isEnabled());
    QVERIFY(!none.lowLimitField()->isEnabled());
    QVERIFY(!none.recursionField()->isEnabled());
    QCOMPARE(none.lowLimit(), QStringLiteral("3"));
    QCOMPARE(none.highLimit(), QStringLiteral("7"));

    // "Chunk" and "Size" select type 2 and file mode 1, which enable the low limit only. File mode
    // 2 adds the high limit, and type 0 disables the file chooser and the high limit again.
    JobViewFramesCheckOptions size(QStringLiteral("Chunk"), QStringLiteral("Size"), 0, 0, 0,
                                   nullptr);
    QCOMPARE(size.frameCheckType(), 2);
    QCOMPARE(size.fileCheckMode(), 1);
    QVERIFY(size.lowLimitField()->isEnabled());
    QVERIFY(!size.highLimitField()->isEnabled());
    size.fileCheckBox()->setCurrentIndex(2);
    QVERIFY(size.highLimitField()->isEnabled());
    size.frameCheckBox()->setCurrentIndex(0);
    QVERIFY(!size.fileCheckBox()->isEnabled());
    QVERIFY(!size.highLimitField()->isEnabled());
}

void tst_Queue::framesCheckWindowGoesWithItsJob()
{
    job *item = frameJob(m_fixture->model(), QStringLiteral("/nowhere/f.#.png"), 3, 1, 1);
    // The job opens its own window and keeps it; the QPointer below turns null once that window is
    // deleted.
    item->openFramesCheck(m_fixture->jobWindows());
    QPointer<QWidget> window(item->framesCheckWindow());
    QVERIFY(window);
    QVERIFY(qobject_cast<framesCheckWindow *>(window.data()));
    QMetaObject::invokeMethod(window.data(), "start");

    // The job leaves the queue while the window asks its question: the
    // window goes with the job and its slot touches nothing afterwards.
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("Yes"));
    // As in the frames check test, the zero timer removes job 12 while the question is open.
    QTimer::singleShot(0, [this]() { m_fixture->model()->removeJob(12); });
    QMetaObject::invokeMethod(window.data(), "queueWrong");
    QVERIFY(driver.waitUntilDone());
    // QTRY_VERIFY spins the event loop, so a deletion deferred to that loop still counts.
    QTRY_VERIFY(window.isNull());
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // Closing the window ends it; the next opening starts afresh.
    job *other = m_fixture->model()->findJob(22);
    // Job 22 is another job of the fixture and opens a window of its own.
    other->openFramesCheck(m_fixture->jobWindows());
    QPointer<QWidget> second(other->framesCheckWindow());
    QVERIFY(second);
    second->close();
    QTRY_VERIFY(second.isNull());
}

void tst_Queue::attributesDialog()
{
    job *item = m_fixture->model()->findJob(12);
    // zeta gets the flags false and true, alpha gets true and false with an empty value. The
    // dialog shows the first flag as "Yes" in the third column and the second flag in the fourth.
    item->setAttributeString(QStringLiteral("zeta"), QStringLiteral("last"), false, true);
    item->setAttributeString(QStringLiteral("alpha"), QString(), true, false);
    inspectjob dialog(item, nullptr);
    QTreeWidget *tree = dialog.tree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("alpha"));
    QCOMPARE(tree->topLevelItem(0)->text(1), QString());
    QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("Yes"));
    QCOMPARE(tree->topLevelItem(1)->text(3), QStringLiteral("Yes"));
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    tree->sortByColumn(2, Qt::AscendingOrder);
    // Sorting by the third column puts zeta first, since its text there sorts before alpha's
    // "Yes".
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("zeta"));
    // The dialog keeps what it showed when the job goes.
    m_fixture->model()->removeJob(12);
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("alpha"));
}
