// The chunks window: batched chunk actions and rights. Its download through
// the console's link is tested in link/.
#include "tst_queue.h"

#include <DispatcherMessageCodes.h>
#include <QueueServices.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QtTest>

void tst_Queue::chunksRequeueInBatches()
{
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView(m_fixture->jobWindows());
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    for (int id = 1; id <= 2500; ++id) {
        auto *held = new chunk(item, id);
        held->setStatus(id == 2500 ? 1 : 4);
        item->appendChunk(held);
    }
    auto *history = new historyChunk(5);
    history->setJobId(12);
    history->setChunkId(3);
    window->addHistoryChunk(history);
    window->setTreeEnabled(true);
    window->fillTree();
    window->tree()->selectAll();

    // Without the remote log browser the log actions send nothing.
    window->chunkActionOpenLog();
    window->chunkActionOpenLogExt();
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // 2499 completed chunks: three messages of 1000, 1000 and 499 ids.
    window->chunkActionRequeue();
    const Requests requeued = m_fixture->takeRequests();
    QCOMPARE(requeued.size(), 3);
    QList<int> counts;
    for (const auto &request : requeued) {
        QCOMPARE(request.first, 879);
        const QList<QByteArray> lines = request.second.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QByteArray("12"));
        QVERIFY(!lines.at(1).endsWith(','));
        counts << lines.at(1).split(',').size();
    }
    QCOMPARE(counts, (QList<int>{1000, 1000, 499}));

    // Set as completed takes only the chunk on hold; reset takes all.
    window->chunkActionComplete();
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(880, "12\n2500\n")));
    window->chunkActionResetRequeue();
    QCOMPARE(m_fixture->takeRequests().size(), 3);

    // A history row first in the selection: nothing is sent.
    window->tree()->clearSelection();
    QTreeWidgetItem *chunkRow = window->tree()->topLevelItem(2);
    QCOMPARE(chunkRow->childCount(), 1);
    chunkRow->child(0)->setSelected(true);
    window->tree()->topLevelItem(0)->setSelected(true);
    window->chunkActionRequeue();
    window->chunkActionResetRequeue();
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // Without the right to manage the job the keys and actions send nothing.
    m_fixture->hub().rightsMask = RClientLib::Rights::ReceiveJobs;
    window->tree()->clearSelection();
    window->tree()->topLevelItem(0)->setSelected(true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier);
    QApplication::sendEvent(window->tree(), &release);
    QVERIFY(m_fixture->takeRequests().isEmpty());
    m_fixture->hub().rightsMask = RClientLib::Rights::AllRights;
    QApplication::sendEvent(window->tree(), &release);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(879, "12\n1\n")));

    // Ctrl let go before R: R went down with Ctrl and still acts.
    QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    QApplication::sendEvent(window->tree(), &ctrlR);
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(window->tree(), &ctrlUp);
    QKeyEvent bareRelease(QEvent::KeyRelease, Qt::Key_R, Qt::NoModifier);
    QApplication::sendEvent(window->tree(), &bareRelease);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(879, "12\n1\n")));
}

void tst_Queue::chunksKeysNeedOwnJobAndBothRights_data()
{
    using namespace RClientLib::Rights;
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<qulonglong>("rights");
    QTest::addColumn<bool>("acts");
    // Whether requeue and complete act from the menu (or a double click).
    QTest::addColumn<bool>("menuActs");
    const QString own = QStringLiteral("alice"), other = QStringLiteral("bob");
    QTest::newRow("own, both rights") << own << false << qulonglong(ManageOwnJobs | ManageOthersJobs) << true << true;
    QTest::newRow("own, all rights") << own << false << qulonglong(AllRights) << true << true;
    QTest::newRow("own, own jobs and all rights") << own << false << qulonglong(ManageOwnJobs | AllRights) << true << true;
    QTest::newRow("own, own jobs only") << own << false << qulonglong(ManageOwnJobs) << false << true;
    QTest::newRow("own, others' jobs only") << own << false << qulonglong(ManageOthersJobs) << false << true;
    QTest::newRow("own, none") << own << false << qulonglong(ReceiveJobs) << false << false;
    QTest::newRow("own archived, both rights") << own << true << qulonglong(ManageOwnJobs | ManageOthersJobs) << true << false;
    QTest::newRow("other's, both rights") << other << false << qulonglong(ManageOwnJobs | ManageOthersJobs) << false << true;
    QTest::newRow("other's, all rights") << other << false << qulonglong(AllRights) << false << true;
    QTest::newRow("other's, others' jobs only") << other << false << qulonglong(ManageOthersJobs) << false << true;
    QTest::newRow("other's, own jobs only") << other << false << qulonglong(ManageOwnJobs) << false << false;
}

// Ctrl+R, Ctrl+C, Ctrl+L and Ctrl+E act on the user's own job only, and only
// with the rights to manage both his own and others' jobs; the archive flag
// does not count. Each key acts alone: Ctrl+C leaves the clipboard as it
// was. The menu shows the same keys; its requeue and complete need a job
// the user may manage that is not archived. Reset requeue counter is
// offered to everyone, on archived jobs too: the dispatcher answers those
// it refuses.
void tst_Queue::chunksKeysNeedOwnJobAndBothRights()
{
    QFETCH(QString, owner);
    QFETCH(bool, archived);
    QFETCH(qulonglong, rights);
    QFETCH(bool, acts);
    QFETCH(bool, menuActs);
    job *item = m_fixture->model()->findJob(12);
    item->setOwner(owner.toUtf8());
    item->setArchivied(archived);
    item->prepareChunksView(m_fixture->jobWindows());
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    for (int id = 1; id <= 2; ++id) {
        auto *held = new chunk(item, id);
        held->setStatus(id == 1 ? 4 : 1);
        held->setRenderedBy("render-node-1");
        item->appendChunk(held);
    }
    window->setTreeEnabled(true);
    window->fillTree();
    window->tree()->setCurrentItem(window->tree()->topLevelItem(0));
    window->tree()->selectAll();
    m_fixture->hub().rightsMask = rights;
    const QString usersClipboard = QStringLiteral("the user's own text");
    QApplication::clipboard()->setText(usersClipboard);
    QList<bool> opened;
    m_fixture->services().openChunkLog = [&opened](const QString &, const QString &, bool external) {
        opened << external;
        return true;
    };

    for (int key : {Qt::Key_R, Qt::Key_C, Qt::Key_L, Qt::Key_E}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(window->tree(), &press);
        QVERIFY(press.isAccepted());
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(window->tree(), &release);
    }
    m_fixture->services().openChunkLog = nullptr;
    QCOMPARE(QApplication::clipboard()->text(), usersClipboard);
    const Requests expected = acts ? Requests{qMakePair(879, QByteArray("12\n1\n")),
                                              qMakePair(880, QByteArray("12\n2\n"))}
                                   : Requests();
    QCOMPARE(describe(m_fixture->takeRequests()), describe(expected));
    QCOMPARE(opened, acts ? (QList<bool>{false, true}) : QList<bool>());
    QVERIFY(window->prepareContextMenu());
    QCOMPARE(window->requeueAction()->isEnabled(), menuActs);
    QCOMPARE(window->completeAction()->isEnabled(), menuActs);
    QVERIFY(window->resetAction()->isEnabled());
    window->chunkActionRequeue();
    window->chunkActionComplete();
    window->chunkActionResetRequeue();
    const Requests reset{qMakePair(942, QByteArray("12\n1,2\n"))};
    QCOMPARE(describe(m_fixture->takeRequests()),
             describe(menuActs ? Requests{qMakePair(879, QByteArray("12\n1\n")),
                                          qMakePair(880, QByteArray("12\n2\n"))} + reset
                               : reset));

    QCOMPARE(window->requeueAction()->text(), QStringLiteral("Requeue chunk  \tCTRL+R"));
    QCOMPARE(window->completeAction()->text(), QStringLiteral("Set chunk as completed  \tCTRL+C"));
    QCOMPARE(window->openLogAction()->text(), QStringLiteral("Open chunk's log  \tCTRL+L"));
    QCOMPARE(window->openLogExtAction()->text(),
             QStringLiteral("Open chunk's log in external viewer  \tCTRL+E"));
}

// On its first opening the window is at least the size its form was built
// with, and no column cuts its title or its texts.
void tst_Queue::chunksWindowOpensWithItsColumnsWhole()
{
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView(m_fixture->jobWindows());
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    for (int id = 1; id <= 3; ++id) {
        auto *held = new chunk(item, id);
        held->setStatus(4);
        held->setStartFrame(1000 * id);
        held->setEndFrame(1000 * id + 999);
        held->setByFrame(1);
        held->setStartingTime(1700000000 + id);
        held->setEndingTime(1700003600 + id);
        held->setRenderedBy("render-node-" + QByteArray::number(id) + ".farm.local");
        held->setResult("Completed without errors");
        item->appendChunk(held);
    }
    window->setTreeEnabled(true);
    window->fillTree();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *form = window->findChild<QDialog *>(QStringLiteral("chunksViewClass"));
    QVERIFY(form);
    QVERIFY2(form->width() >= 418 && form->height() >= 384,
             qPrintable(QStringLiteral("%1x%2").arg(form->width()).arg(form->height())));
    QTreeWidget *tree = window->tree();
    const QFontMetrics metrics(tree->font());
    for (int column = 0; column < tree->columnCount(); ++column) {
        int needed = tree->header()->sectionSizeHint(column);
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *cell = tree->topLevelItem(row);
            const int icon = cell->icon(column).isNull() ? 0 : tree->iconSize().width();
            needed = qMax(needed, metrics.horizontalAdvance(cell->text(column)) + icon);
        }
        QVERIFY2(tree->columnWidth(column) >= needed,
                 qPrintable(QStringLiteral("column %1 (%2): %3 of %4 pixels")
                                .arg(column)
                                .arg(tree->headerItem()->text(column))
                                .arg(tree->columnWidth(column))
                                .arg(needed)));
    }
    window->close();
}

void tst_Queue::chunksCommandsByName_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Requests>("expected");
    QTest::addColumn<bool>("warns");
    QTest::newRow("requeue") << "chunkActionRequeue" << one(879, "12\n1\n") << false;
    QTest::newRow("reset") << "chunkActionResetRequeue" << one(942, "12\n1\n") << false;
    QTest::newRow("unknown") << "chunkActionNoSuch" << Requests() << true;
    QTest::newRow("a slot, not a command") << "refreshChunks" << Requests() << true;
}

// The window's commands are found by name in its one table; a name it does
// not hold is a slip of its caller: it is logged and sends nothing.
void tst_Queue::chunksCommandsByName()
{
#ifndef QT_NO_DEBUG
    QSKIP("a debug build stops at an unknown action key");
#endif
    QFETCH(QString, command);
    QFETCH(Requests, expected);
    QFETCH(bool, warns);
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView(m_fixture->jobWindows());
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    auto *held = new chunk(item, 1);
    held->setStatus(4);
    item->appendChunk(held);
    window->setTreeEnabled(true);
    window->fillTree();
    window->tree()->selectAll();
    if (warns)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("chunks window: no handler for the action key \"%1\"")
                                            .arg(command)));
    window->chunksActions(command);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(expected));
}
