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
#include <QItemSelectionModel>
#include <QTreeView>
#include <QtTest>

namespace {

// Chunks whose values tie and cross in every column: ids out of order,
// numbers whose texts sort apart from them, times missing, texts that
// differ in case alone. `count` must not be a multiple of 7919.
void addCrossingChunks(job *item, int count)
{
    static const int statuses[] = {1, 2, 4, 8, 16};
    for (int i = 0; i < count; ++i) {
        const int id = int(qint64(i) * 7919 % count) + 1;
        auto *held = new chunk(item, id);
        held->setStatus(statuses[i % 5]);
        held->setRequeued(i % 13);
        held->setStartFrame(float(i * 37 % 1000) / 4);
        held->setEndFrame(held->getStartFrame() + 10);
        held->setByFrame(1);
        held->setStartingTime(1700000000 + i * 131 % 5000);
        held->setEndingTime(i % 7 == 0 ? 0 : held->getStartingTime() + i % 11 * 60);
        held->setRenderedBy(QByteArray(i % 2 ? "Node" : "node") + QByteArray::number(i % 4));
        held->setResult("exit code " + QByteArray::number(i % 3));
        item->appendChunk(held);
    }
}

// The list of a job's chunks window, filled with `count` crossing chunks;
// none when the job makes no chunks window.
QTreeView *crossingChunksTree(job *item, const JobWindowFactories &windows, int count)
{
    item->prepareChunksView(windows);
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    if (!window)
        return nullptr;
    addCrossingChunks(item, count);
    window->setTreeEnabled(true);
    window->fillTree();
    return window->tree();
}

// A row's value as its column compares it: ids and requeue counts by the
// number their text holds, frames as floating point and times as integers
// by their sort data, the other columns by their text, code unit by code
// unit.
struct ColumnValue
{
    qint64 integer = 0;
    double real = 0;
    QString text;
};

ColumnValue columnValue(const QModelIndex &cell)
{
    ColumnValue value;
    switch (cell.column()) {
    case 0:
    case 4:
        value.integer = cell.data().toString().toInt();
        break;
    case 1:
    case 2:
        value.real = cell.data(Qt::UserRole).toDouble();
        break;
    case 5:
    case 6:
    case 7:
        value.integer = cell.data(Qt::UserRole).toLongLong();
        break;
    default:
        value.text = cell.data().toString();
        break;
    }
    return value;
}

bool valueLess(const ColumnValue &a, const ColumnValue &b)
{
    return a.integer < b.integer || (a.integer == b.integer && (a.real < b.real || (a.real == b.real && a.text < b.text)));
}

// Empty when the chunk rows are in the order of the column; with `stable`,
// rows that tie keep the order of their chunk ids (the order before).
QString orderMismatch(const QAbstractItemModel *rows, int column, Qt::SortOrder order, bool stable)
{
    ColumnValue previous;
    int previousId = 0;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const ColumnValue value = columnValue(rows->index(row, column));
        const int id = rows->index(row, 0).data().toString().toInt();
        if (row > 0) {
            const bool wrong = order == Qt::AscendingOrder ? valueLess(value, previous) : valueLess(previous, value);
            const bool tie = !valueLess(value, previous) && !valueLess(previous, value);
            if (wrong || (stable && tie && id < previousId))
                return QStringLiteral("row %1 (chunk %2) after chunk %3").arg(row).arg(id).arg(previousId);
        }
        previous = value;
        previousId = id;
    }
    return QString();
}

} // namespace

void tst_Queue::chunksSortAsTheirColumnsCompare_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    for (int count : {40, 25000})
        for (int column = 0; column < 10; ++column)
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
                QTest::addRow("%d chunks, column %d, %s", count, column,
                              order == Qt::AscendingOrder ? "ascending" : "descending")
                    << count << column << order;
}

// A click on a header sorts the chunk rows by that column's values, rows
// that tie keeping their order; a long list goes on answering meanwhile:
// its rows move once the sort is done.
void tst_Queue::chunksSortAsTheirColumnsCompare()
{
    QFETCH(int, count);
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    job *item = m_fixture->model()->findJob(12);
    item->setPacketType(1);
    QTreeView *tree = crossingChunksTree(item, m_fixture->jobWindows(), count);
    QVERIFY(tree);
    const QAbstractItemModel *rows = tree->model();
    QTRY_COMPARE(rows->rowCount(), count);
    QTRY_COMPARE(orderMismatch(rows, 0, Qt::AscendingOrder, false), QString());

    const bool moves = !orderMismatch(rows, column, order, true).isEmpty();
    tree->sortByColumn(column, order);
    if (count >= 20000 && moves)
        QVERIFY2(!orderMismatch(rows, column, order, true).isEmpty(), "sorted before the list could answer");
    QTRY_COMPARE(orderMismatch(rows, column, order, true), QString());
    QCOMPARE(tree->header()->sortIndicatorSection(), column);
    QCOMPARE(rows->rowCount(), count);
}

void tst_Queue::chunksLiveChangeMovesItsRow_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("40 chunks") << 40;
    QTest::newRow("25,000 chunks") << 25000;
}

// A chunk the dispatcher changes shows its new values in its row, and the
// row goes where the list's order puts it.
void tst_Queue::chunksLiveChangeMovesItsRow()
{
    QFETCH(int, count);
    job *item = m_fixture->model()->findJob(12);
    QTreeView *tree = crossingChunksTree(item, m_fixture->jobWindows(), count);
    QVERIFY(tree);
    const QAbstractItemModel *rows = tree->model();
    QTRY_COMPARE(rows->rowCount(), count);
    tree->sortByColumn(3, Qt::AscendingOrder);
    QTRY_COMPARE(orderMismatch(rows, 3, Qt::AscendingOrder, true), QString());
    // The first chunk on hold reports errors now: it goes down the list.
    const QModelIndexList onHold = rows->match(rows->index(0, 3), Qt::DisplayRole, QStringLiteral("On hold"), 1,
                                               Qt::MatchExactly);
    QCOMPARE(onHold.size(), 1);
    const int id = onHold.first().siblingAtColumn(0).data().toString().toInt();
    chunk update(item, id);
    update.setStatus(RClientLib::ChunkStatus::Errors);
    update.setStartingTime(1700000000);
    update.setEndingTime(1700000090);
    item->updateChunk(&update, m_fixture->model());
    const auto rowOf = [&] {
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 0).data().toString().toInt() == id)
                return row;
        return -1;
    };
    QTRY_COMPARE(rows->index(rowOf(), 3).data().toString(), QStringLiteral("Reported errors"));
    QCOMPARE(rows->index(rowOf(), 7).data().toString(), QStringLiteral("00:01:30"));
    QTRY_COMPARE(orderMismatch(rows, 3, Qt::AscendingOrder, false), QString());
    QCOMPARE(rows->rowCount(), count);
}

// A long list fills without holding the window: the rows come after
// fillTree returned, whole although the job let its chunks go meanwhile
// (as a new download does), and a chunk asked to be selected while they
// come is selected once they are there. Ctrl+A then selects every row in
// sight, the records of an open row too.
void tst_Queue::chunksLongListFillsAfterwards()
{
    constexpr int Count = 25000;
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView(m_fixture->jobWindows());
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    addCrossingChunks(item, Count);
    auto *history = new historyChunk(5);
    history->setJobId(12);
    history->setChunkId(3);
    window->addHistoryChunk(history);
    window->setTreeEnabled(true);
    window->fillTree();
    QTreeView *tree = window->tree();
    const QAbstractItemModel *rows = tree->model();
    QVERIFY(rows->rowCount() < Count);
    window->selectChunk(777, false);
    // The job's lists go while the rows come: a new download of the
    // chunks, and Gather chunks history letting the records go.
    item->clearChunks();
    window->clearHistory();
    QTRY_COMPARE(rows->rowCount(), Count);
    QTRY_COMPARE(orderMismatch(rows, 0, Qt::AscendingOrder, false), QString());
    QCOMPARE(rows->index(Count - 1, 0).data().toString(), QString::number(Count));
    int made = 0; // the chunk 777 was made as the made-th
    while (qint64(made) * 7919 % Count != 776)
        ++made;
    QCOMPARE(rows->index(776, 8).data().toString(),
             QString::fromLatin1(made % 2 ? "Node" : "node") + QString::number(made % 4));
    QList<int> selected;
    for (const chunk *held : window->selectedChunks())
        selected << held->getChunkId();
    QCOMPARE(selected, QList<int>{777});

    // Chunk 3 keeps the record it was shown with.
    QCOMPARE(rows->rowCount(rows->index(2, 0)), 1);
    QCOMPARE(rows->index(0, 0, rows->index(2, 0)).data().toString(), QStringLiteral("5"));
    tree->expand(rows->index(2, 0));
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(tree, &selectAll);
    QCOMPARE(tree->selectionModel()->selectedRows().size(), Count + 1);
    QCOMPARE(window->selectedChunks().size(), Count);
    QVERIFY(window->prepareContextMenu());
    QVERIFY(window->openLogAction()->isEnabled());
}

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
    const QAbstractItemModel *rows = window->tree()->model();
    QItemSelectionModel *selection = window->tree()->selectionModel();
    const auto select = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    const QModelIndex chunkRow = rows->index(2, 0);
    QCOMPARE(rows->rowCount(chunkRow), 1);
    selection->select(rows->index(0, 0, chunkRow), select);
    selection->select(rows->index(0, 0), select);
    window->chunkActionRequeue();
    window->chunkActionResetRequeue();
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // Without the right to manage the job the keys and actions send nothing.
    m_fixture->hub().rightsMask = RClientLib::Rights::ReceiveJobs;
    window->tree()->clearSelection();
    selection->select(rows->index(0, 0), select);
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
    window->tree()->setCurrentIndex(window->tree()->model()->index(0, 0));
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
    QTreeView *tree = window->tree();
    const QAbstractItemModel *rows = tree->model();
    const QFontMetrics metrics(tree->font());
    for (int column = 0; column < rows->columnCount(); ++column) {
        int needed = tree->header()->sectionSizeHint(column);
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex cell = rows->index(row, column);
            const int icon = cell.data(Qt::DecorationRole).value<QIcon>().isNull() ? 0 : tree->iconSize().width();
            needed = qMax(needed, metrics.horizontalAdvance(cell.data().toString()) + icon);
        }
        QVERIFY2(tree->columnWidth(column) >= needed,
                 qPrintable(QStringLiteral("column %1 (%2): %3 of %4 pixels")
                                .arg(column)
                                .arg(rows->headerData(column, Qt::Horizontal).toString())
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
