// Times of the wire shown to the user: none (0) is an empty text.
#include "TestMain.h"

#include <core/EpochTime.h>

#include <QLocale>
#include <QtTest>

#include <limits>

class tst_EpochTime : public QObject
{
    Q_OBJECT

private slots:
    void shortText_data();
    void shortText();
};

void tst_EpochTime::shortText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("shown");
    // Zero means no time, and a negative count is not shown either: both give empty text and an
    // invalid local time.
    QTest::newRow("none") << qint64(0) << false;
    QTest::newRow("before 1970") << qint64(-1) << false;
    QTest::newRow("first second") << qint64(1) << true;
    QTest::newRow("a day of 2023") << qint64(1700000000) << true;
    // The rows on either side of the 32-bit limit check that larger counts are still shown.
    QTest::newRow("last of 32 bits") << qint64(4294967295) << true;
    QTest::newRow("past 32 bits") << qint64(4294967296) << true;
    QTest::newRow("last second of 9999") << qint64(253402300799) << true;
    // Times are shown only up to the last second of 9999. One second later, or the largest qint64,
    // gives empty text.
    QTest::newRow("past 9999") << qint64(253402300800) << false;
    QTest::newRow("last of 64 bits") << std::numeric_limits<qint64>::max() << false;
}

void tst_EpochTime::shortText()
{
    QFETCH(qint64, seconds);
    QFETCH(bool, shown);
    // The expected text uses the system locale's short format, so the rows hold under any locale.
    const QString expected =
        shown ? QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds),
                                           QLocale::ShortFormat)
              : QString();
    QCOMPARE(EpochTime::shortText(seconds), expected);
    QCOMPARE(EpochTime::toLocal(seconds).isValid(), shown);
    // A model's date and time, as the views format it, says the same.
    QCOMPARE(EpochTime::shortText(EpochTime::toLocal(seconds)), expected);
    // A UTC date and time of the same instant must give the same text, so shortText shows it in
    // local time.
    if (shown)
        QCOMPARE(EpochTime::shortText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)), expected);
}

ROVANE_TEST_MAIN(tst_EpochTime)
#include "tst_epochtime.moc"
