// The one order of cell values shared by every sorting proxy.
#include "TestProfile.h"

#include <core/ValueOrder.h>

#include <QDate>
#include <QtTest>

#include <limits>

// The rows fix where every kind of value falls: invalid values and empty texts last and equal to
// each other, numbers before texts and compared by value across integer and floating types, NaN
// below every number, texts compared ignoring case with case breaking ties, dates in time order
// and false before true.
class tst_ValueOrder : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void sortsAMixedColumn();
};

// Each row gives the expected result of valueLess in both directions; a row with both false says
// the two values are equivalent, so neither may sort before the other.
void tst_ValueOrder::order_data()
{
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::addColumn<bool>("less");
    QTest::addColumn<bool>("greater");

    const QVariant invalid;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("invalid after a number") << invalid << QVariant(3) << false << true;
    QTest::newRow("invalid after a text") << invalid << QVariant("a") << false << true;
    QTest::newRow("two invalid are equal") << invalid << invalid << false << false;
    QTest::newRow("empty text after a text")
        << QVariant(QString()) << QVariant("a") << false << true;
    QTest::newRow("empty text equals invalid")
        << QVariant(QString("")) << invalid << false << false;
    QTest::newRow("integers as numbers") << QVariant(9) << QVariant(10) << true << false;
    QTest::newRow("64-bit integers")
        << QVariant(qint64(-5)) << QVariant(qint64(1) << 40) << true << false;
    // 2^63 does not fit a signed 64-bit integer, so this row needs the comparison to keep it above
    // -1 rather than reading it as a signed value.
    QTest::newRow("unsigned against negative")
        << QVariant(quint64(1) << 63) << QVariant(-1) << false << true;
    QTest::newRow("int against double") << QVariant(2) << QVariant(2.5) << true << false;
    // NaN gets a fixed place below even -1e300, so it is never unordered against the numbers
    // around it.
    QTest::newRow("NaN before numbers") << QVariant(nan) << QVariant(-1e300) << true << false;
    QTest::newRow("numbers before texts") << QVariant(100) << QVariant("1") << true << false;
    QTest::newRow("text ignores case") << QVariant("apple") << QVariant("Banana") << true << false;
    // "Node" and "node" match when case is ignored, so the tie is broken with the upper-case
    // letter first.
    QTest::newRow("same letters, case breaks the tie")
        << QVariant("Node") << QVariant("node") << true << false;
    QTest::newRow("equal texts") << QVariant("x") << QVariant("x") << false << false;
    QTest::newRow("dates in time order")
        << QVariant(QDate(2020, 1, 2)) << QVariant(QDate(2019, 5, 1)) << false << true;
    QTest::newRow("booleans") << QVariant(false) << QVariant(true) << true << false;
}

// Checking both directions also catches an order that is not asymmetric, such as one that calls
// two values each less than the other.
void tst_ValueOrder::order()
{
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(bool, less);
    QFETCH(bool, greater);
    QCOMPARE(valueLess(left, right), less);
    QCOMPARE(valueLess(right, left), greater);
}

// A column of mixed values sorts the same from any start: the order is a
// strict weak order.
void tst_ValueOrder::sortsAMixedColumn()
{
    // Eight values: six with a definite place, plus an invalid value and an empty text that are
    // equivalent and sort last.
    const QVariantList values = {QVariant("b"), QVariant(), QVariant(3), QVariant("A"),
                                 QVariant(QString()), QVariant(1.5), QVariant("a"), QVariant(-2)};
    QVariantList sorted = values;
    // std::sort is not stable, so the run from a reversed start uses stable_sort; both must agree
    // wherever the order is definite.
    std::sort(sorted.begin(), sorted.end(), valueLess);
    QVariantList reversed(values.crbegin(), values.crend());
    std::stable_sort(reversed.begin(), reversed.end(), valueLess);
    // Only the first six are compared, because the last two are equivalent and may come out in
    // either order.
    QCOMPARE(sorted.mid(0, 6), reversed.mid(0, 6));
    QCOMPARE(sorted.mid(0, 6),
             (QVariantList{QVariant(-2), QVariant(1.5), QVariant(3), QVariant("A"), QVariant("a"),
                           QVariant("b")}));
    // The trailing pair must be equivalent, with neither less than the other.
    QVERIFY(!valueLess(sorted.at(6), sorted.at(7)) && !valueLess(sorted.at(7), sorted.at(6)));
}

ROVANE_TEST_MAIN(tst_ValueOrder)
#include "tst_valueorder.moc"
