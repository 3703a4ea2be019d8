// The tree proxy against a full re-sort: rows inserted many at once (into
// few places or scattered over many), with and without sort keys, and live
// changes of few rows among many, under QAbstractItemModelTester.
#include "TestProfile.h"

#include <core/SortFilterTreeProxyModel.h>
#include <core/ValueOrder.h>

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QtTest>

#include <numeric>

namespace {

// Sorts column 0 by its value, shows rows whose number is not a multiple
// of 7 (all rows unfiltered); with keys on, the same order comes through
// sortKey().
class NumberProxy : public SortFilterTreeProxyModel
{
public:
    explicit NumberProxy(bool keyed, bool filtered = true) : m_keyed(keyed), m_filtered(filtered) {}

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        return !m_filtered || sourceModel()->index(sourceRow, 0, sourceParent).data().toInt() % 7 != 0;
    }
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        return valueLess(left.data(), right.data());
    }
    bool hasSortKeys() const override { return m_keyed; }
    QVariant sortKey(const QModelIndex &sourceIndex) const override { return sourceIndex.data(); }

private:
    bool m_keyed;
    bool m_filtered;
};

// The same, its first passes in steps.
class SteppingProxy : public NumberProxy
{
public:
    SteppingProxy() : NumberProxy(false) { setFirstPassInSteps(true); }
};

void setNumber(QStandardItem *item, int value)
{
    item->setData(value, Qt::DisplayRole);
}

QStandardItem *numberItem(int value)
{
    auto *item = new QStandardItem;
    setNumber(item, value);
    return item;
}

// The shown numbers below `parent`, and what a full re-sort of the same
// source rows shows: the accepted rows stably sorted (ties in source order).
QVector<int> shownNumbers(const QAbstractItemModel &proxy, const QModelIndex &parent)
{
    QVector<int> out;
    for (int row = 0; row < proxy.rowCount(parent); ++row)
        out.append(proxy.index(row, 0, parent).data().toInt());
    return out;
}

QVector<int> fullResort(const QStandardItemModel &model, const QModelIndex &parent, Qt::SortOrder order)
{
    QVector<int> out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const int value = model.index(row, 0, parent).data().toInt();
        if (value % 7 != 0)
            out.append(value);
    }
    if (order == Qt::AscendingOrder)
        std::stable_sort(out.begin(), out.end());
    else
        std::stable_sort(out.begin(), out.end(), std::greater<int>());
    return out;
}

} // namespace

class tst_SortFilterTree : public QObject
{
    Q_OBJECT

private slots:
    void bulkInsertsKeepAFullSortsOrder_data();
    void bulkInsertsKeepAFullSortsOrder();
    void fewChangesAmongManyKeepAFullSortsOrder_data();
    void fewChangesAmongManyKeepAFullSortsOrder();
    void keysOfMixedKindsSortAsLessThan();
    void rowsInOrderOrReversedKeepTiesInSourceOrder_data();
    void rowsInOrderOrReversedKeepTiesInSourceOrder();
    void unsortedFirstPassStepsPastAPage_data();
    void unsortedFirstPassStepsPastAPage();
};

void tst_SortFilterTree::bulkInsertsKeepAFullSortsOrder_data()
{
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<int>("spread");
    QTest::addColumn<int>("order");
    // spread: the range of the new values; 3 lands them in few places, a
    // wide range scatters them among the rows held.
    for (const bool keyed : {false, true}) {
        const QByteArray kind = keyed ? "keyed" : "lessThan";
        QTest::newRow(kind + ", few places, ascending") << keyed << 3 << int(Qt::AscendingOrder);
        QTest::newRow(kind + ", scattered, ascending") << keyed << 5000 << int(Qt::AscendingOrder);
        QTest::newRow(kind + ", scattered, descending") << keyed << 5000 << int(Qt::DescendingOrder);
    }
}

void tst_SortFilterTree::bulkInsertsKeepAFullSortsOrder()
{
    QFETCH(bool, keyed);
    QFETCH(int, spread);
    QFETCH(int, order);
    const auto sortOrder = Qt::SortOrder(order);
    QRandomGenerator random(quint32(spread * 2 + keyed));

    QStandardItemModel model;
    QStandardItem *folder = numberItem(1);
    model.appendRow(folder);
    for (int i = 0; i < 300; ++i) {
        model.appendRow(numberItem(int(random.bounded(5000))));
        folder->appendRow(numberItem(int(random.bounded(5000))));
    }

    NumberProxy proxy(keyed);
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.sort(0, sortOrder);
    const QPersistentModelIndex proxyFolder = proxy.mapFromSource(model.indexFromItem(folder));
    QVERIFY(proxyFolder.isValid());
    // A persistent index on a row that stays must follow it.
    const QPersistentModelIndex watched = proxy.index(proxy.rowCount(proxyFolder) / 2, 0, proxyFolder);
    const int watchedValue = watched.data().toInt();

    int insertedNotices = 0;
    int layoutNotices = 0;
    connect(&proxy, &QAbstractItemModel::rowsInserted, this, [&] { ++insertedNotices; });
    connect(&proxy, &QAbstractItemModel::layoutChanged, this, [&] { ++layoutNotices; });

    // 200 rows at once, at the top level and inside the folder.
    for (QStandardItem *parent : {model.invisibleRootItem(), folder}) {
        QList<QStandardItem *> rows;
        for (int i = 0; i < 200; ++i)
            rows.append(numberItem(spread == 3 ? 1000 + int(random.bounded(3)) : int(random.bounded(spread))));
        // One source notice for the whole run of rows.
        parent->insertRows(parent->rowCount() / 2, rows);
    }

    QCOMPARE(shownNumbers(proxy, QModelIndex()), fullResort(model, QModelIndex(), sortOrder));
    QCOMPARE(shownNumbers(proxy, proxyFolder), fullResort(model, model.indexFromItem(folder), sortOrder));
    QVERIFY(watched.isValid());
    QCOMPARE(watched.data().toInt(), watchedValue);
    // Few places: one insertion notice per place; scattered: one layout
    // change per parent.
    if (spread == 3)
        QVERIFY2(insertedNotices <= 2 * 3 && layoutNotices == 0, qPrintable(QString::number(insertedNotices)));
    else
        QVERIFY2(layoutNotices == 2 && insertedNotices == 0, qPrintable(QString::number(layoutNotices)));
}

void tst_SortFilterTree::fewChangesAmongManyKeepAFullSortsOrder_data()
{
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<int>("changes");
    // Few changed rows are placed by binary search, many are merged.
    QTest::newRow("lessThan, few") << false << 5;
    QTest::newRow("keyed, few") << true << 5;
    QTest::newRow("keyed, many") << true << 1500;
}

void tst_SortFilterTree::fewChangesAmongManyKeepAFullSortsOrder()
{
    QFETCH(bool, keyed);
    QFETCH(int, changes);
    QRandomGenerator random(quint32(changes + keyed));
    QStandardItemModel model;
    for (int i = 0; i < 3000; ++i)
        model.appendRow(numberItem(int(random.bounded(100))));
    NumberProxy proxy(keyed);
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.sort(0, Qt::DescendingOrder);
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < changes; ++i)
            setNumber(model.item(int(random.bounded(3000))), int(random.bounded(100)));
        proxy.applyPendingChanges();
        QCOMPARE(shownNumbers(proxy, QModelIndex()), fullResort(model, QModelIndex(), Qt::DescendingOrder));
    }
}

void tst_SortFilterTree::keysOfMixedKindsSortAsLessThan()
{
    // Numbers of several kinds (NaN too), texts and empty values: the
    // keyed proxy keeps numbers apart from variants, and must still give
    // lessThan's order.
    QRandomGenerator random(11);
    const auto randomValue = [&random]() -> QVariant {
        switch (random.bounded(7)) {
        case 0:
            return int(random.bounded(20)) - 10;
        case 1:
            return double(random.bounded(200)) / 10.0 - 10.0;
        case 2:
            return std::nan("");
        case 3:
            return qint64(random.bounded(20)) - 10;
        case 4:
            return QString::number(random.bounded(20));
        case 5:
            return QVariant();
        default:
            return float(random.bounded(20)) / 2.0f;
        }
    };
    QStandardItemModel model;
    for (int i = 0; i < 600; ++i) {
        auto *item = new QStandardItem;
        item->setData(randomValue(), Qt::DisplayRole);
        model.appendRow(item);
    }
    NumberProxy keyed(true, false);
    NumberProxy plain(false, false);
    keyed.setSourceModel(&model);
    plain.setSourceModel(&model);
    const auto order = [](const QAbstractProxyModel &proxy) {
        QVector<int> rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows.append(proxy.mapToSource(proxy.index(row, 0)).row());
        return rows;
    };
    for (const Qt::SortOrder sortOrder : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        keyed.sort(0, sortOrder);
        plain.sort(0, sortOrder);
        QCOMPARE(order(keyed), order(plain));
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 40; ++i)
                model.item(int(random.bounded(600)))->setData(randomValue(), Qt::DisplayRole);
            keyed.applyPendingChanges();
            plain.applyPendingChanges();
            QCOMPARE(order(keyed), order(plain));
        }
    }
}

void tst_SortFilterTree::rowsInOrderOrReversedKeepTiesInSourceOrder_data()
{
    QTest::addColumn<QVector<int>>("values");
    // Values in order or in the reverse order skip the sort; ties must
    // still keep their source order, and rows nearly in order still sort.
    const QVector<int> ascending{1, 2, 2, 2, 3, 5, 5, 8};
    QVector<int> descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QTest::newRow("ascending with ties") << ascending;
    QTest::newRow("descending with ties") << descending;
    QTest::newRow("all equal") << QVector<int>{4, 4, 4, 4};
    QTest::newRow("descending, one out of place") << QVector<int>{8, 5, 5, 9, 3, 2, 2, 1};
    QTest::newRow("ascending, last out of place") << QVector<int>{1, 2, 2, 3, 5, 0};
}

void tst_SortFilterTree::rowsInOrderOrReversedKeepTiesInSourceOrder()
{
    QFETCH(QVector<int>, values);
    QStandardItemModel model;
    for (const int value : values)
        model.appendRow(numberItem(value));
    for (const bool keyed : {false, true}) {
        NumberProxy proxy(keyed, false);
        proxy.setSourceModel(&model);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            proxy.sort(0, order);
            QVector<int> expected(values.size());
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&values, order](int a, int b) {
                return order == Qt::AscendingOrder ? values.at(a) < values.at(b) : values.at(b) < values.at(a);
            });
            QVector<int> shown;
            for (int row = 0; row < proxy.rowCount(); ++row)
                shown.append(proxy.mapToSource(proxy.index(row, 0)).row());
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1, %2").arg(keyed ? "keyed" : "lessThan").arg(order)));
        }
    }
}

void tst_SortFilterTree::unsortedFirstPassStepsPastAPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("steps");
    QTest::newRow("4,096 rows at once") << 4096 << false;
    QTest::newRow("4,097 rows in steps") << 4097 << true;
    QTest::newRow("50,000 rows in steps") << 50000 << true;
}

// Without a sort, a parent of more rows than one pass takes at once shows
// a page of them first and the rest some turns later; either way the rows
// the filter accepts show in the source's order.
void tst_SortFilterTree::unsortedFirstPassStepsPastAPage()
{
    QFETCH(int, rows);
    QFETCH(bool, steps);
    QStandardItemModel model;
    for (int row = 0; row < rows; ++row)
        model.appendRow(numberItem(row));
    SteppingProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVector<int> accepted;
    for (int row = 0; row < rows; ++row) {
        if (row % 7 != 0)
            accepted.append(row);
    }

    QCOMPARE(proxy.isStepping(), steps);
    if (steps)
        QVERIFY(proxy.rowCount() < accepted.size());
    QTRY_VERIFY(!proxy.isStepping());
    QCOMPARE(shownNumbers(proxy, QModelIndex()), accepted);
}

ROVANE_TEST_MAIN(tst_SortFilterTree)
#include "tst_sortfiltertree.moc"
