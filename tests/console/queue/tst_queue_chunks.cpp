// The chunks window: batched chunk actions and rights. Its download through
// the console's link is tested in link/.
#include "tst_queue.h"

#include <DispatcherMessageCodes.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QtTest>

void tst_Queue::chunksRequeueInBatches()
{
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView();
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

// On its first opening the window is at least the size its form was built
// with, and no column cuts its title or its texts.
void tst_Queue::chunksWindowOpensWithItsColumnsWhole()
{
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView();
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
