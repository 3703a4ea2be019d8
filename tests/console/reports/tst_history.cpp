// The history browser and the chunk history report, through a recording
// fake of the dispatcher link.
#include "ReportsFakes.h"

#include <ModalDialogDriver.h>
#include <TestMain.h>

#include <jobs/HistoryChunkArchive.h>
#include <jobs/historyChunk.h>
#include <reports/ChunksHistoryView.h>
#include <reports/HistoryBrowser.h>
#include <reports/StatsArchive.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QtTest>

#include <limits>

namespace MC = MessageCode;

namespace {

// A statistics page as the dispatcher sends it: one sample's text form,
// written out value by value in the order the sample keeps them: its time
// (also the id the history pages it by), the eight byte counters, the eight
// partial rates, the six connection counts and the four instance counts.
QStringList statsPage(qint64 time, int used = 1)
{
    // The sample time comes first; with 8 + 8 + 6 + 4 values after it a page holds 27 values,
    // which is why a page cut to 26 is refused.
    QStringList page{QString::number(time)};
    // Byte counters 1000 to 8000; statsPageForm reads the first as 1000, the third as 3000 and the
    // eighth as 8000.
    for (int i = 1; i <= 8; ++i)
        page << QString::number(i * 1000);
    // Rates 1.5 to 8.5, so the first, fourth and eighth read back as 1.5, 4.5 and 8.5.
    for (int i = 1; i <= 8; ++i)
        page << QString::number(i + 0.5);
    // Connection counts 11 to 16: the first is the connected nodes, the sixth the active web SSL
    // connections.
    for (int i = 1; i <= 6; ++i)
        page << QString::number(10 + i);
    // Instance counts in the order used, paused, idle, unavailable, with only the used count
    // varying.
    page << QString::number(used) << "2" << "3" << "4";
    return page;
}

// The id serves as both the record id and the chunk id; the job id is always 7, so chunks differ
// only in the fields passed here.
QByteArray chunkText(int id, qint64 start, qint64 end, int status = 1,
                     const QByteArray &name = "shot", const QByteArray &host = "node01")
{
    RClientLib::RHistoryChunk chunk;
    chunk.setId(id);
    chunk.setJobId(7);
    chunk.setChunkId(id);
    chunk.setJobName(name);
    chunk.setRenderingHost(host);
    chunk.setStatus(status);
    // A packet size of 2 is why the report's per-frame average is half the per-chunk one (100
    // against 200 seconds).
    chunk.setPacketSize(2);
    chunk.setStartTime(start);
    chunk.setEndTime(end);
    // The marshalled text is what a chunk page carries and what chunksOf reads back with
    // Unmarshall.
    return chunk.Marshall();
}

// Wires a browser to a recording session and sets both range selectors to presets, so every test
// starts from ranges the browser never refuses.
struct BrowserFixture
{
    // Declared before the browser on purpose: members are built in declaration order, so the
    // session exists when its context is handed to the browser.
    RecordingSession requests;
    HistoryBrowser browser{requests.context()};

    BrowserFixture()
    {
        // Rights are read when enableActions runs; clearRange changes the rights mask and calls it
        // again to see the buttons change.
        browser.enableActions(true);
        // Preset ranges, never refused.
        browser.findChild<QComboBox *>("statsRangeSelector")->setCurrentIndex(1);
        browser.findChild<QComboBox *>("chunksRangeSelector")->setCurrentIndex(2);
    }
    // Assumes a button with that object name exists; a wrong name gives a null pointer.
    void click(const char *name) { browser.findChild<QPushButton *>(name)->click(); }
    // Splits the last payload sent under the given code on newlines; because payloads end with a
    // newline, the last field is always empty, so "start\nend\n" gives three fields.
    QList<QByteArray> fields(int code) const { return requests.lastPayload(code).split('\n'); }
    // The state every ended query must return to: no query running, the statistics box enabled
    // again, abort disabled and no override cursor left on the stack.
    bool idle() const
    {
        return !browser.isQuerying() &&
               browser.findChild<QWidget *>("statisticsBox")->isEnabled() &&
               !browser.findChild<QWidget *>("abortQuery")->isEnabled() &&
               !QApplication::overrideCursor();
    }
};

// Heap-allocates one chunk per text and stops the run on text that cannot be read; the caller
// hands the list to release when done.
QList<historyChunk *> chunksOf(const QList<QByteArray> &texts)
{
    QList<historyChunk *> chunks;
    for (const QByteArray &text : texts) {
        auto *chunk = new historyChunk;
        if (!chunk->Unmarshall(text))
            qFatal("bad chunk text");
        chunks << chunk;
    }
    return chunks;
}

// Clears the list after releasing so no released pointer is left in it.
void release(QList<historyChunk *> &chunks)
{
    for (historyChunk *chunk : chunks)
        chunk->Release();
    chunks.clear();
}

} // namespace

// Drives the history browser through the recording session, feeding it dispatcher replies directly
// and answering its modal dialogs through ModalDialogDriver.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // Checks the status reply: five fields are refused and leave the browser hidden, while the
    // full reply shows it as a modal window.
    void status()
    {
        BrowserFixture f;
        QVERIFY(!f.browser.historyStatus({"1", "2", "3", "4", "5"}));
        QVERIFY(!f.browser.isVisible());
        // Field order: stats first time, last time and count, then chunks first time, last time
        // and count, then a trailing empty field.
        QVERIFY(f.browser.historyStatus(
            {"1700000000", "1700086400", "144", "1699990000", "1700090000", "2500", ""}));
        QVERIFY(f.browser.isVisible());
        QVERIFY(f.browser.isModal());
        QCOMPARE(f.browser.findChild<QLabel *>("statHistoryTotSamples")->text(), QString("144"));
        QCOMPARE(f.browser.findChild<QLabel *>("chunksHistoryTotSamples")->text(), QString("2500"));
        auto *from = f.browser.findChild<QDateTimeEdit *>("statsFrom");
        auto *to = f.browser.findChild<QDateTimeEdit *>("statsTo");
        QCOMPARE(from->dateTime(), QDateTime::fromSecsSinceEpoch(1700000000));
        QCOMPARE(to->dateTime(), QDateTime::fromSecsSinceEpoch(1700086400));
        // Each edit bounds the other, so the start can never be set past the end or the end before
        // the start.
        QCOMPARE(to->minimumDateTime(), QDateTime::fromSecsSinceEpoch(1700000000));
        QCOMPARE(from->maximumDateTime(), QDateTime::fromSecsSinceEpoch(1700086400));
        // Hidden again so the modal window does not outlive the test.
        f.browser.hide();
    }

    void statsQuery()
    {
        BrowserFixture f;
        f.click("statsBrowse");
        QCOMPARE(f.fields(MC::StatsHistoryQuery).size(), 3); // start, end, ""
        const QList<QByteArray> range = f.fields(MC::StatsHistoryQuery);
        // 43200 seconds is twelve hours, the span of stats preset 1.
        QCOMPARE(range.at(1).toLongLong() - range.at(0).toLongLong(), qint64(43200));
        QVERIFY(f.browser.isQuerying());
        // The wait cursor is pushed as the query starts; idle() later checks that it was popped.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // Accepting the header immediately asks for the page at the first id the header names.
        f.browser.statsQueryAccepted({"1700000000", "1700001200", "3", ""});
        QCOMPARE(f.requests.lastPayload(MC::StatsHistoryNextPage), QByteArray("1700000000\n"));
        // Three pages at 1700000000, +600 and +1200; each one makes the browser ask for its id
        // plus one, giving four next-page requests in all.
        for (qint64 id = 1700000000; id <= 1700001200; id += 600) {
            f.browser.statsPageReceived(statsPage(id));
            QCOMPARE(f.requests.lastPayload(MC::StatsHistoryNextPage),
                     QByteArray::number(id + 1) + '\n');
        }
        // QTRY_COMPARE keeps running the event loop until the value matches, so the bar may update
        // after the page call returns.
        QTRY_COMPARE(f.browser.findChild<QProgressBar *>("streamProgress")->value(), 3);
        QCOMPARE(f.browser.samples().size(), 3);
        // The offset counts seconds from the first sample: 0 for the first and 1200 for the third.
        QCOMPARE(f.browser.samples().at(0)->statsOffset(), quint64(0));
        QCOMPARE(f.browser.samples().at(2)->statsOffset(), quint64(1200));

        // The view opens once the handling of the end is over.
        ModalDialogDriver driver;
        // The close is scripted before statsQueryDone, since the modal view it opens would
        // otherwise block the call.
        driver.closeDialog();
        f.browser.statsQueryDone();
        QVERIFY(driver.waitUntilDone());
        // The view is recognised by its label text.
        QVERIFY(driver.seenDialogs().first().contains("Visible time frame:"));
        QVERIFY(f.idle());
        QCOMPARE(f.browser.samples().size(), 3); // kept after the view closed
        QCOMPARE(f.requests.sentWith(MC::StatsHistoryNextPage).size(), 4);
    }

    // A page is one sample's text as a whole, its first line included;
    // that line is also the id the next request counts from.
    void statsPageForm_data()
    {
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<bool>("read");
        // A page is accepted with or without an empty field after the last value; a leading id
        // line shifts every value and is refused, and so is a page one value short.
        QTest::newRow("sample text") << statsPage(1700000000, 7) << true;
        QTest::newRow("final line end") << (statsPage(1700000000, 7) << QString()) << true;
        QTest::newRow("id line before the sample")
            << (QStringList{"41"} + statsPage(1700000000, 7)) << false;
        QTest::newRow("a value short") << QStringList(statsPage(1700000000, 7).mid(0, 26)) << false;
    }
    void statsPageForm()
    {
        QFETCH(QStringList, page);
        QFETCH(bool, read);
        BrowserFixture f;
        f.click("statsBrowse");
        // A header with no trailing empty field is accepted too.
        f.browser.statsQueryAccepted({"1700000000", "1700000000", "1"});
        f.browser.statsPageReceived(page);
        // Counts the request made on accepting the header plus any request made after the page.
        const int asked = f.requests.sentWith(MC::StatsHistoryNextPage).size();
        if (!read) {
            // The query ends on the page it cannot read.
            ModalDialogDriver driver;
            // A refused page raises a message box, answered here with ok.
            driver.pressButton("ok");
            QVERIFY(driver.waitUntilDone());
            // Only the first request went out; nothing is asked for after the page that could not
            // be read.
            QCOMPARE(asked, 1);
            QVERIFY(f.browser.samples().isEmpty());
            QVERIFY(f.idle());
            return;
        }
        // The read page led to a request for its id plus one.
        QCOMPARE(asked, 2);
        QCOMPARE(f.requests.lastPayload(MC::StatsHistoryNextPage), QByteArray("1700000001\n"));
        QCOMPARE(f.browser.samples().size(), 1);
        const RConsoleStatisticsSample &sample = *f.browser.samples().first();
        QCOMPARE(sample.getSampleTime(), qint64(1700000000));
        QCOMPARE(sample.getManagementsInBytes(), quint64(1000));
        QCOMPARE(sample.getNodesInBytes(), quint64(3000));
        QCOMPARE(sample.getWebOutBytes(), quint64(8000));
        QCOMPARE(sample.getManagementInKbs(), 1.5);
        QCOMPARE(sample.getNodesOutKbs(), 4.5);
        QCOMPARE(sample.getWebOutKbs(), 8.5);
        QCOMPARE(sample.getConnectedNodes(), 11);
        QCOMPARE(sample.getActiveWebSSLConnections(), 16);
        QCOMPARE(sample.getUsedNodes(), 7);
        QCOMPARE(sample.getPausedNodes(), 2);
        QCOMPARE(sample.getIdleNodes(), 3);
        QCOMPARE(sample.getUnavailableNodes(), 4);
        QCOMPARE(sample.statsOffset(), quint64(0));
        // Ends the still-open query before the fixture goes away.
        f.browser.cancelQuery();
    }

    // Sample ids are times: 64 bits, past 2038 and up to the last one.
    // A page that is not past the last ends the query with what came.
    void statsPagesMoveForward_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QList<qint64>>("pages");
        QTest::addColumn<QList<QByteArray>>("asked");   // ids asked for, the first included
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("ends");   // without an end message
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        // Ids above 2147483647 are kept and stepped by one without narrowing: three pages lead to
        // four requests and the query stays open.
        QTest::newRow("past 2038")
            << QStringList{"2147483648", "2147483650", "3"} << QList<qint64>{2147483648, 2147483649, 2147483650}
            << QList<QByteArray>{"2147483648", "2147483649", "2147483650", "2147483651"} << 3 << false;
        // The repeated 100 is not past the 101 asked for, so the query ends with one sample; the
        // third page arrives after the end and leads to no request.
        QTest::newRow("the same id again")
            << QStringList{"100", "300", "3"} << QList<qint64>{100, 100, 100} << QList<QByteArray>{"100", "101"} << 1 << true;
        QTest::newRow("an id before the one asked for")
            << QStringList{"100", "300", "3"} << QList<qint64>{100, 50} << QList<QByteArray>{"100", "101"} << 1 << true;
        // At the 32-bit bottom the next id asked for is -2147483647.
        QTest::newRow("first id at the 32-bit bottom")
            << QStringList{"-2147483648", "0", "1"} << QList<qint64>{-2147483648LL}
            << QList<QByteArray>{"-2147483648", "-2147483647"} << 1 << false;
        // The 64-bit minimum is a valid first id, and the next one asked for is min + 1.
        QTest::newRow("first id at the 64-bit bottom")
            << QStringList{QString::number(min), "0", "1"} << QList<qint64>{min}
            << QList<QByteArray>{QByteArray::number(min), QByteArray::number(min + 1)} << 1 << false;
        // The maximum counts as past min + 1 and is kept, but no request follows it, since no id
        // lies past it; the query then ends on its own with two samples.
        QTest::newRow("sample times at both 64-bit ends")
            << QStringList{QString::number(min), QString::number(max), "2"} << QList<qint64>{min, max}
            << QList<QByteArray>{QByteArray::number(min), QByteArray::number(min + 1)} << 2 << true;
        // The same end is reached from max - 1: the page at max is kept and nothing more is asked
        // for.
        QTest::newRow("the last id there is")
            << QStringList{QString::number(max - 1), QString::number(max), "2"} << QList<qint64>{max - 1, max}
            << QList<QByteArray>{QByteArray::number(max - 1), QByteArray::number(max)} << 2 << true;
    }
    void statsPagesMoveForward()
    {
        QFETCH(QStringList, header);
        QFETCH(QList<qint64>, pages);
        QFETCH(QList<QByteArray>, asked);
        QFETCH(int, kept);
        QFETCH(bool, ends);
        BrowserFixture f;
        f.click("statsBrowse");
        f.browser.statsQueryAccepted(header);
        for (qint64 id : pages) {
            // Sample times at both ends of 64 bits.
            QStringList page = statsPage(id);
            page[0] = QString::number(id);
            f.browser.statsPageReceived(page);
        }
        QList<QByteArray> sent;
        // chopped(1) removes the payload's trailing newline, leaving just the id.
        for (const RecordingSession::Request &request : f.requests.sentWith(MC::StatsHistoryNextPage))
            sent << request.payload.chopped(1);
        QCOMPARE(sent, asked);
        QCOMPARE(f.browser.samples().size(), kept);
        // When the browser has ended the query by itself, it reports too few samples; otherwise
        // the test cancels the query.
        if (ends) {
            // Too few samples to show.
            ModalDialogDriver driver;
            driver.pressButton("ok");
            QVERIFY(driver.waitUntilDone());
            QVERIFY(f.idle());
        } else {
            f.browser.cancelQuery();
        }
    }

    // Chunk pages step by id as well: a second page with the same id 7 ends the query, keeps one
    // chunk and opens the view, which the driver closes.
    void chunkPagesMoveForward()
    {
        BrowserFixture f;
        f.click("chunksBrowse");
        f.browser.chunksQueryAccepted({"0", "0", "3"});
        f.browser.chunkPageReceived(chunkText(7, 10, 20));
        ModalDialogDriver driver;
        driver.closeDialog();
        f.browser.chunkPageReceived(chunkText(7, 10, 20));
        QVERIFY(driver.waitUntilDone());
        // Two requests: the one made on accepting the header and the one after the first page.
        QCOMPARE(f.requests.sentWith(MC::ChunkHistoryNextPage).size(), 2);
        QCOMPARE(f.browser.chunks().size(), 1);
        QVERIFY(f.idle());
    }

    // The bar counts towards what the query will hold: the dispatcher's
    // count, or the bound when it counts more.
    void progressCountsTowardsWhatIsHeld_data()
    {
        QTest::addColumn<int>("counted");
        QTest::addColumn<QString>("afterOnePage");
        QTest::newRow("past the bound") << 608690 << "1 of 4";
        QTest::newRow("within it") << 3 << "1 of 3";
    }
    void progressCountsTowardsWhatIsHeld()
    {
        QFETCH(int, counted);
        QFETCH(QString, afterOnePage);
        RecordingSession requests;
        // The third argument bounds how much the query holds, here 4; the row data test counts on
        // both sides of that bound.
        HistoryBrowser browser(requests.context(), nullptr, 4);
        browser.enableActions(true);
        const auto *bar = browser.findChild<QProgressBar *>("streamProgress");
        // Bar text is hidden until a page arrives and hidden again once the query is cancelled.
        QVERIFY(!bar->isTextVisible());
        browser.findChild<QComboBox *>("chunksRangeSelector")->setCurrentIndex(2);
        browser.findChild<QPushButton *>("chunksBrowse")->click();
        // 608690 is above the bound, so the bar counts towards 4; a count of 3 is within it and is
        // used as it stands.
        browser.chunksQueryAccepted({"0", "0", QString::number(counted)});
        browser.chunkPageReceived(chunkText(1, 10, 20));
        QTRY_COMPARE(bar->text(), afterOnePage);
        QVERIFY(bar->isTextVisible());
        browser.cancelQuery();
        QVERIFY(!bar->isTextVisible());
    }

    // Two samples are not enough for a graph, so the end of the query shows a message box instead
    // of the view.
    void tooFewSamples()
    {
        BrowserFixture f;
        f.click("statsBrowse");
        f.browser.statsQueryAccepted({"1700000000", "1700000600", "2"});
        f.browser.statsPageReceived(statsPage(1700000000));
        f.browser.statsPageReceived(statsPage(1700000600));
        ModalDialogDriver driver;
        driver.pressButton("ok");
        f.browser.statsQueryDone();
        QVERIFY(driver.waitUntilDone());
        QVERIFY(
            driver.seenDialogs().first().contains("Not enough samples to display a valid graph!"));
        QVERIFY(f.idle());
    }

    // No stuck state: every end of a query gives the controls and the
    // cursor back.
    void queryEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("short stats header") << "short stats header";
        QTest::newRow("short chunks header") << "short chunks header";
        QTest::newRow("abort before header") << "abort";
        QTest::newRow("connection lost") << "lost";
        QTest::newRow("unreadable page") << "unreadable page";
    }
    void queryEnds()
    {
        QFETCH(QString, end);
        BrowserFixture f;
        ModalDialogDriver driver;
        if (end == "short stats header") {
            f.click("statsBrowse");
            driver.pressButton("ok");
            // A one-field stats header is refused with an "invalid reply" message.
            f.browser.statsQueryAccepted({"40"});
            QVERIFY(driver.waitUntilDone());
            QVERIFY(driver.seenDialogs().first().contains("invalid reply"));
        } else if (end == "short chunks header") {
            f.click("chunksBrowse");
            driver.pressButton("ok");
            // A chunks header holding one empty field is refused the same way.
            f.browser.chunksQueryAccepted({""});
            QVERIFY(driver.waitUntilDone());
        } else if (end == "abort") {
            f.click("chunksBrowse");
            // Abort asks for confirmation, confirmed with yes; the flag stays set until the header
            // arrives.
            driver.pressButton("yes");
            f.click("abortQuery");
            QVERIFY(driver.waitUntilDone());
            QVERIFY(f.browser.isAbortRequested());
            // The header that comes after an abort is swallowed: no page is asked for, the page
            // that follows is dropped, and the abort flag is cleared.
            f.browser.chunksQueryAccepted({"0", "0", "5"});
            const int asked = f.requests.sentWith(MC::ChunkHistoryNextPage).size();
            f.browser.chunkPageReceived(chunkText(3, 10, 20));
            QCOMPARE(f.requests.sentWith(MC::ChunkHistoryNextPage).size(), asked);
            QVERIFY(f.browser.chunks().isEmpty());
            QVERIFY(!f.browser.isAbortRequested());
        } else if (end == "lost") {
            f.click("statsBrowse");
            f.browser.statsQueryAccepted({"1700000000", "1700004800", "9"});
            f.browser.statsPageReceived(statsPage(1700000000));
            // Going offline mid-query drops the samples gathered so far and ends the query.
            emit f.requests.onlineChanged(false);
            QVERIFY(f.browser.samples().isEmpty());
        } else {
            f.click("chunksBrowse");
            f.browser.chunksQueryAccepted({"0", "0", "2"});
            f.browser.chunkPageReceived(chunkText(3, 10, 20));
            // An unreadable page after one good chunk ends the query and still opens the view with
            // that chunk.
            driver.closeDialog();
            f.browser.chunkPageReceived("not a chunk");
            QVERIFY(driver.waitUntilDone());
            QVERIFY(driver.seenDialogs().first().contains("Chunks ranging from:"));
        }
        QVERIFY(f.idle());
        // None of the scripted dialog steps reported an error.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    void chunkQuery_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("tail");
        // The filter index picks the field named in the payload; with no filter the field and text
        // go out empty whatever was typed, and a line break in the text becomes a space so it
        // cannot split the payload.
        QTest::newRow("unfiltered") << 0 << "ignored" << QByteArray("\n\n\n");
        QTest::newRow("job name") << 2 << "abc" << QByteArray("\njobname\nabc\n");
        QTest::newRow("empty text") << 6 << "" << QByteArray("\njobdepartment\n\n");
        QTest::newRow("line break kept out") << 1 << "a\nb" << QByteArray("\nproject\na b\n");
    }
    void chunkQuery()
    {
        QFETCH(int, filter);
        QFETCH(QString, text);
        QFETCH(QByteArray, tail);
        BrowserFixture f;
        f.browser.findChild<QComboBox *>("filter")->setCurrentIndex(filter);
        // The filter text edit is enabled only while a filter other than the first is selected.
        QCOMPARE(f.browser.findChild<QLineEdit *>("filterText")->isEnabled(), filter != 0);
        f.browser.findChild<QLineEdit *>("filterText")->setText(text);
        f.click("chunksBrowse");
        const QByteArray payload = f.requests.lastPayload(MC::ChunkHistoryQuery);
        QVERIFY2(payload.endsWith(tail), payload.constData());
        // 86400 seconds is one day, the span of chunks preset 2.
        QCOMPARE(payload.split('\n').at(1).toLongLong() - payload.split('\n').at(0).toLongLong(),
                 qint64(86400));

        // Unlike stats paging, the first chunk page is always asked for from 0, whatever ids the
        // header names.
        f.browser.chunksQueryAccepted({"9", "9", "2", ""});
        QCOMPARE(f.requests.lastPayload(MC::ChunkHistoryNextPage), QByteArray("0\n"));
        f.browser.chunkPageReceived(chunkText(1042, 10, 20));
        // The next chunk request repeats the last chunk's id rather than adding one to it.
        QCOMPARE(f.requests.lastPayload(MC::ChunkHistoryNextPage), QByteArray("1042\n"));
        ModalDialogDriver driver;
        driver.closeDialog();
        f.browser.chunksQueryDone();
        QVERIFY(driver.waitUntilDone());
        QVERIFY(f.idle());
    }

    void customRange()
    {
        BrowserFixture f;
        // Equal start and end times give a custom range the browser must refuse.
        f.browser.setStatsRange(QDateTime::fromSecsSinceEpoch(1700000000),
                                QDateTime::fromSecsSinceEpoch(1700000000), 1);
        // Index 0 is the custom range and enables the date edits.
        f.browser.findChild<QComboBox *>("statsRangeSelector")->setCurrentIndex(0);
        QVERIFY(f.browser.findChild<QDateTimeEdit *>("statsFrom")->isEnabled());
        ModalDialogDriver driver;
        // Both buttons raise a message box here, each answered with ok, and nothing reaches the
        // session.
        driver.pressButton("ok").pressButton("ok");
        f.click("statsBrowse");
        f.click("statsClear");
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.seenDialogs().first().contains("must not be equal"));
        QVERIFY(f.requests.sent.isEmpty());
        QVERIFY(f.idle());
        // A preset range is never refused, whatever the edits hold.
        f.browser.findChild<QComboBox *>("statsRangeSelector")->setCurrentIndex(3);
        QVERIFY(!f.browser.findChild<QDateTimeEdit *>("statsFrom")->isEnabled());
        f.click("statsBrowse");
        QCOMPARE(f.requests.sentWith(MC::StatsHistoryQuery).size(), 1);
        f.browser.cancelQuery();
    }

    void clearRange()
    {
        BrowserFixture f;
        // With only the log right, both clear buttons stay disabled.
        f.requests.rightsMask = RClientLib::Rights::ReceiveLogs;
        f.browser.enableActions(true);
        QVERIFY(!f.browser.findChild<QPushButton *>("statsClear")->isEnabled());
        QVERIFY(!f.browser.findChild<QPushButton *>("chunksClear")->isEnabled());
        // The history management right enables the chunk clear button.
        f.requests.rightsMask = RClientLib::Rights::ManageHistory;
        f.browser.enableActions(true);
        QVERIFY(f.browser.findChild<QPushButton *>("chunksClear")->isEnabled());

        ModalDialogDriver driver;
        // The first confirmation is answered no and sends nothing; the second is answered yes.
        driver.pressButton("no").pressButton("yes");
        f.click("chunksClear");
        QVERIFY(f.requests.sent.isEmpty());
        f.click("chunksClear");
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(f.requests.sentWith(MC::ClearChunkHistory).size(), 1);
        // After the clear the browser stays busy until the refreshed status comes back.
        QVERIFY(f.browser.isQuerying());
        f.browser.historyStatusRefreshed({"1", "2", "3", "4", "5", "6", ""});
        QVERIFY(f.idle());
        // The refreshed status sets the chunk total from its sixth field.
        QCOMPARE(f.browser.findChild<QLabel *>("chunksHistoryTotSamples")->text(), QString("6"));
    }

    void imports()
    {
        QTemporaryDir dir;
        // A statistics archive of three samples, and a chunk archive.
        StatsSampleList samples;
        for (int i = 0; i < 3; ++i) {
            auto *sample = new RConsoleStatisticsSample;
            sample->setSampleTime(1700000000 + i * 60);
            sample->setStatsOffset(quint64(i * 60));
            samples << sample;
        }
        QFile statsFile(dir.filePath("stats.axl"));
        QVERIFY(statsFile.open(QIODevice::WriteOnly));
        // The writer only needs the samples until the archive is written, so they are deleted
        // right after.
        XmlTargetWriter statsWriter(&samples);
        QVERIFY(writeStatsArchive(statsWriter, &statsFile));
        statsFile.close();
        qDeleteAll(samples);
        QFile broken(dir.filePath("broken.axl"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A root element alone is not a valid archive structure.
        broken.write("<Rovane version=\"9.0\"/>");
        broken.close();

        BrowserFixture f;
        ModalDialogDriver driver;
        // The path is typed into the file dialog, then the view opened by the import is closed.
        driver.typeText(dir.filePath("stats.axl")).closeDialog();
        QMetaObject::invokeMethod(&f.browser, "importStatsArchive");
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(f.browser.samples().size(), 3);
        // The offset 120 (2 × 60) survived the round trip through the archive.
        QCOMPARE(f.browser.samples().at(2)->statsOffset(), quint64(120));

        // A cancelled choice still empties the list.
        driver.closeDialog();
        // This time the file dialog itself is closed without a choice.
        QMetaObject::invokeMethod(&f.browser, "importStatsArchive");
        QVERIFY(driver.waitUntilDone());
        QVERIFY(f.browser.samples().isEmpty());

        // Importing the broken file as a chunk archive shows one error box naming both the read
        // failure and the bad structure.
        driver.typeText(dir.filePath("broken.axl")).pressButton("ok");
        QMetaObject::invokeMethod(&f.browser, "importChunksArchive");
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(driver.seenDialogs().last().contains("Cannot read file"),
                 qPrintable(driver.seenDialogs().last()));
        QVERIFY2(driver.seenDialogs().last().contains("Invalid archive structure file."),
                 qPrintable(driver.seenDialogs().last()));
        // The folder of the chosen file is remembered under this settings key.
        QCOMPARE(QSettings().value("fileSelectorsCaches/ImportArchive").toString(), dir.path());
        QVERIFY(f.idle());
    }

    // ---- chunk history report ----

    void summary_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // A start of 0 is left out when the earliest start is found, so 500 is shown rather than
        // 0.
        const QList<QByteArray> startsWithZero = {chunkText(1, 500, 600), chunkText(2, 0, 0),
                                                  chunkText(3, 700, 800)};
        // Formatted with the system locale's short format, the same form the label is expected to
        // use.
        const QString at500 =
            QLocale::system().toString(QDateTime::fromSecsSinceEpoch(500), QLocale::ShortFormat);
        QTest::newRow("earliest start ignores 0") << startsWithZero << "chunksFrom" << at500;
        // 75.0% is 300 of the 400 seconds the two chunks span together, the 300 falling to the
        // chunk with status 1; the averages are 400 / 2 = 200 seconds per chunk and 200 / 2 = 100
        // per frame with a packet size of 2.
        const QList<QByteArray> mixed = {chunkText(1, 0, 300, 1), chunkText(2, 0, 100, 0)};
        QTest::newRow("efficiency") << mixed << "efficiency"
                                    << "75.0%";
        QTest::newRow("aborted count") << mixed << "abortedChunks"
                                       << "1";
        QTest::newRow("average per chunk") << mixed << "averageProcessingTime"
                                           << "200.0 Seconds";
        QTest::newRow("average per frame") << mixed << "averageFrameProcessingTime"
                                           << "100.0 Seconds";
        // 86400 seconds is exactly one day; status 16 counts as an error chunk.
        const QList<QByteArray> timedOut = {chunkText(1, 0, 86400, 16)};
        QTest::newRow("timed out with errors") << timedOut << "errorChunks"
                                               << "1";
        QTest::newRow("total time") << timedOut << "totalProcessingTime"
                                    << "1 Days 00 Hours 00 Minutes 00 Seconds";
        // Same job name on two hosts: one unique job, two instances.
        const QList<QByteArray> twoHosts = {chunkText(1, 0, 1, 1, "shot", "a"),
                                            chunkText(2, 0, 1, 1, "shot", "b")};
        QTest::newRow("unique jobs") << twoHosts << "uniqueJobs"
                                     << "1";
        QTest::newRow("instances") << twoHosts << "numberOfInstances"
                                   << "2";
        // A chunk lasting zero seconds gives 0.0% efficiency instead of a division by zero.
        QTest::newRow("nothing to divide by")
            << QList<QByteArray>{chunkText(1, 5, 5, 0)} << "efficiency"
            << "0.0%";
    }
    void summary()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, label);
        QList<historyChunk *> list = chunksOf(chunks);
        {
            // Scoped so the report, which is given the list's address, is destroyed before the
            // chunks are released.
            ChunksHistoryView report(&list);
            QTEST(report.resumeText(label), "text");
            // One tree row per chunk.
            QCOMPARE(report.tree()->model()->rowCount(), list.size());
        }
        release(list);
    }

    void reportRows()
    {
        QList<historyChunk *> list =
            chunksOf({chunkText(5, 1000, 4725, 16), chunkText(6, 0, 100000, 3)});
        ChunksHistoryView report(&list);
        const QAbstractItemModel *rows = report.tree()->model();
        auto cell = [rows](int row, int column) { return rows->index(row, column).data().toString(); };
        // Column 8 shows the status as text: 16 gives "Timed out" and 3 gives "Aborted".
        QCOMPARE(cell(0, 8), QString("Timed out"));
        // Column 19 holds end minus start: 4725 - 1000 = 3725 seconds, which is 01:02:05; 100000
        // seconds shows as 27:46:40, so hours are not wrapped at 24.
        QCOMPARE(cell(0, 19), QString("01:02:05"));
        QCOMPARE(cell(1, 19), QString("27:46:40"));
        QCOMPARE(cell(1, 8), QString("Aborted"));
        QCOMPARE(cell(0, 20), QString("No"));
        QCOMPARE(rows->headerData(19, Qt::Horizontal).toString(), QString("Time span"));
        release(list);
    }

    void reportExports()
    {
        QList<historyChunk *> list =
            chunksOf({chunkText(5, 1000, 2000, 2, "a<b & c"), chunkText(6, 1000, 2000, 16)});
        ChunksHistoryView report(&list);
        QTemporaryDir dir;
        ModalDialogDriver driver;
        // Two paths are typed in order, the first for the archive export and the second for the
        // sheet.
        driver.typeText(dir.filePath("report.AXL")).typeText(dir.filePath("sheet"));
        report.actExportArchive();
        report.actExportXls();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));

        // ".axl" is appended even though the chosen name already ends in ".AXL".
        QFile archive(dir.filePath("report.AXL.axl"));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QList<historyChunk *> read;
        XmlTargetReader reader(&read);
        // Reading the archive back shows that the name with markup characters survives the round
        // trip.
        QVERIFY2(readHistoryChunksArchive(reader, &archive), qPrintable(reader.errorString()));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.first()->getJobName(), QByteArray("a<b & c"));
        release(read);

        QFile sheet(dir.filePath("sheet.xls"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QByteArray html = sheet.readAll();
        // The sheet is written as one line of HTML with the name escaped.
        QVERIFY(!html.contains('\n'));
        QVERIFY(html.contains("<TD>a&lt;b &amp; c</TD>"));
        QVERIFY(html.contains("<TD>Timed out</TD>"));
        QVERIFY(html.contains("<TD>Time span</TD> <TD>Assembler</TD></TR>"));
        // Three rows: the header row plus one per chunk.
        QCOMPARE(html.count("<TR>"), 3);
        // Neither export leaves a wait cursor behind.
        QVERIFY(!QApplication::overrideCursor());
        release(list);
    }
};

// Entry point that runs the TestHistory slots through runTestClass with the given arguments.
int runHistoryTests(int argc, char **argv)
{
    return runTestClass<TestHistory>(argc, argv);
}

#include "tst_history.moc"
