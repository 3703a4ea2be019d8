// Statistics samples, their series and archive, the graphs and the
// statistics view.
#include "ReportsFakes.h"
#include <RovaneRelease.h>

#include <BuiltInSkinScope.h>
#include <Legibility.h>
#include <ModalDialogDriver.h>
#include <TestMain.h>

#include <reports/LiveStatistics.h>
#include <reports/StatisticsGraphs.h>
#include <reports/StatisticsPlotItems.h>
#include <reports/StatisticsSeries.h>
#include <reports/StatisticsView.h>
#include <reports/StatsArchive.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>
#include <rnet/DispatcherMessageCodes.h>

#include <qwt_legend.h>
#include <qwt_scale_widget.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A sample at a time with counts and counters derived from one number.
RClientLib::RStatisticsSample sampleAt(qint64 time, int n = 1)
{
    // Builds a sample from one number n: used 2n, paused n, idle 3n and unavailable 4n nodes, so
    // the node counts add to 10n, which the tests read back as registeredNodes (20 for n = 2).
    // Bytes in come to 100n + 400 (600 for n = 2, 700 for n = 3) and bytes out always to 800.
    // These are the totals the series, summary and spreadsheet checks expect.
    RClientLib::RStatisticsSample s;
    s.setSampleTime(time);
    s.setUsedNodes(2 * n);
    s.setPausedNodes(n);
    s.setIdleNodes(3 * n);
    s.setUnavailableNodes(4 * n);
    s.setConnectedNodes(7 * n);
    s.setConnectedManagements(n);
    s.setNodesInBytes(100 * quint64(n));
    // Only the nodes-in counter follows n, so the in total is the one value that tells samples
    // apart, while the out total stays 800.
    s.setManagementsInBytes(200);
    s.setNotificatorsInBytes(100);
    s.setWebInBytes(100);
    s.setNodesOutBytes(300);
    s.setManagementsOutBytes(200);
    s.setNotificatorsOutBytes(200);
    s.setWebOutBytes(100);
    s.setManagementInKbs(12.5);
    // Has more digits than the archive and spreadsheet keep: both write it as 1.23457e+06, and it
    // reads back as 1234570.
    s.setWebOutKbs(1234567.89);
    return s;
}

// Wraps a marshalled sample the way LiveStatistics::receiveSample takes it: base64 text first and
// an empty second string.
QStringList livePayload(const RClientLib::RStatisticsSample &sample)
{
    return {QString::fromLatin1(sample.Marshall().toBase64()), QString()};
}

// A list of samples every `step` seconds from offset 0, owned.
struct SampleList
{
    // Owned by the list and deleted in the destructor. Tests that add their own samples hand
    // ownership over the same way.
    StatsSampleList samples;
    // Sample i gets time origin + i * step and n = i + 1. Each sample is built with origin as its
    // start-up, so offsets run 0, step, 2 * step, and so on, which become the x values of the
    // series.
    explicit SampleList(int count = 0, qint64 step = 600, qint64 origin = 1700000000)
    {
        for (int i = 0; i < count; ++i)
            append(origin + i * step, origin, i + 1);
    }
    ~SampleList() { qDeleteAll(samples); }
    void append(qint64 time, qint64 origin, int n = 1)
    {
        // The console sample takes the start-up time, from which it counts its offset, and then
        // reads the marshalled client sample. Because QVERIFY returns early on failure, a sample
        // that does not unmarshal is never appended.
        auto *sample = new RConsoleStatisticsSample(origin);
        QVERIFY(sample->Unmarshall(sampleAt(time, n).Marshall()));
        samples << sample;
    }
};

// Each preference index gets a hue of its own, 11 degrees apart, so a colour read back from a
// curve or bar shows which index fed it, such as 13, 15 or 22.
QColor colorOf(int index)
{
    return QColor::fromHsv(index * 11, 200, 200);
}

// The bounds of the time axis as its scale division sets them, which is the span the selected time
// frame shows.
QPair<double, double> bottomRange(QwtPlot *plot)
{
    const QwtScaleDiv div = plot->axisScaleDiv(QwtPlot::xBottom);
    return {div.lowerBound(), div.upperBound()};
}

} // namespace

// Each private slot is a Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name.
class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect a maximum of 11 or 64 to cap the list, while a maximum of 10 or less keeps
    // every sample received.
    void liveTrimming_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("kept");
        QTest::newRow("64 after 65") << 64 << 65 << 64;
        QTest::newRow("11") << 11 << 30 << 11;
        QTest::newRow("10 keeps all") << 10 << 30 << 30;
        QTest::newRow("1 keeps all") << 1 << 12 << 12;
    }
    void liveTrimming()
    {
        QFETCH(int, maximum);
        QFETCH(int, received);
        // Every payload carries a time one second after the last, with the same start-up, so the
        // kept list ends at the newest sample.
        LiveStatistics live(maximum);
        for (int i = 0; i < received; ++i)
            QVERIFY(live.receiveSample(livePayload(sampleAt(1700000000 + i)), 1700000000));
        QTEST(int(live.samples()->size()), "kept");
        // The last kept sample is the newest one, so trimming drops samples from the front.
        QCOMPARE(live.samples()->last()->getSampleTime(), qint64(1700000000 + received - 1));
    }

    void liveSample()
    {
        LiveStatistics live;
        // Records the list size at the moment statsUpdated fires. It stays -1 if the signal never
        // fires.
        int listedWhenAnnounced = -1;
        connect(live.currentSample(), &RConsoleStatisticsSample::statsUpdated, this,
                [&](RConsoleStatisticsSample *sample) {
                    QCOMPARE(sample, live.currentSample());
                    listedWhenAnnounced = live.samples()->size();
                });
        // Offsets count from the dispatcher's start-up.
        QVERIFY(live.receiveSample(livePayload(sampleAt(1700003600)), 1700000000));
        QCOMPARE(listedWhenAnnounced, 0); // the view updates before the list grows
        QCOMPARE(live.samples()->size(), 1);
        // The offset is the sample time less the start-up: 1700003600 - 1700000000 = 3600.
        QCOMPARE(live.currentSample()->statsOffset(), quint64(3600));
        QCOMPARE(live.currentSample()->getSampleTime(), qint64(1700003600));
        // What does not read changes nothing.
        for (const QStringList &bad :
             {QStringList(), QStringList{"%%%"},
              QStringList{QString::fromLatin1(QByteArray("1\n2").toBase64())}})
            QVERIFY(!live.receiveSample(bad, 0));
        QCOMPARE(live.samples()->size(), 1);
        QCOMPARE(live.currentSample()->getSampleTime(), qint64(1700003600));
        // announce re-emits statsUpdated for the current sample without receiving anything new.
        QSignalSpy announced(live.currentSample(), &RConsoleStatisticsSample::statsUpdated);
        live.announce();
        QCOMPARE(announced.count(), 1);
    }

    // A view built on one link and shown again on a link to another
    // dispatcher draws none of the first farm's samples, and labels its
    // time axis from the second dispatcher's start-up.
    void newLinkStartsEmpty()
    {
        LiveStatistics live;
        RecordingSession requests;
        // All three series slots share the live series. The view only refreshes on statsUpdated,
        // so the connection below is what makes it follow incoming samples.
        StatisticsView view(live.series(), live.series(), live.series(), live.samples(),
                            requests.context());
        connect(live.currentSample(), &RConsoleStatisticsSample::statsUpdated, &view,
                &StatisticsView::updateStats);
        const qint64 firstStartup = 1700000000;
        for (int i = 0; i < 5; ++i)
            QVERIFY(live.receiveSample(livePayload(sampleAt(firstStartup + 600 * i, 300)), firstStartup));
        QCOMPARE(view.summaryText("clientsConnections"), QString("2100"));

        // Starting over must clear the list, reset the summary to Unavailable and 0, and empty
        // every connections curve.
        live.startOver();
        QVERIFY(live.samples()->isEmpty());
        QCOMPARE(view.summaryText("lastUpdate"), QString("Unavailable"));
        QCOMPARE(view.summaryText("clientsConnections"), QString("0"));
        for (StatisticsGraphCurve *curve : view.connectionsGraph()->curves())
            QCOMPARE(curve->dataSize(), size_t(0));

        const qint64 secondStartup = 1800000000;
        for (int i = 1; i <= 2; ++i)
            QVERIFY(live.receiveSample(livePayload(sampleAt(secondStartup + 60 * i, i)), secondStartup));
        QCOMPARE(live.samples()->size(), 2);
        QCOMPARE(view.summaryText("clientsConnections"), QString("14"));
        for (StatisticsGraphCurve *curve : view.connectionsGraph()->curves())
            QCOMPARE(curve->dataSize(), size_t(2));
        const QwtScaleDraw *axis = view.connectionsGraph()->axisScaleDraw(QwtPlot::xBottom);
        // The first label line at offset 60 is the wall time of secondStartup + 60, so the axis
        // counts from the new start-up and not the first one.
        QCOMPARE(axis->label(60).text().section('\n', 0, 0),
                 QDateTime::fromSecsSinceEpoch(secondStartup + 60).time().toString(Qt::TextDate));
    }

    void series()
    {
        // Two samples at offsets 0 and 600, with n = 1 and 2.
        SampleList list(2);
        StatisticsSeries series(&list.samples);
        const RConsoleStatisticsSample &last = *list.samples.last();
        QCOMPARE(last.registeredNodes(), 20);
        // y(1) is the second sample's registered count, 10 * 2 = 20, and x(1) is its offset, 600.
        QCOMPARE(series.series(StatsData::RegisteredNodes)->y(1), 20.0);
        QCOMPARE(series.series(StatsData::RegisteredNodes)->x(1), 600.0);
        // Index 21 is outside the known data indexes: valueOf reads 0 for it, and series returns
        // null.
        QCOMPARE(StatsData::valueOf(21, last), 0.0);
        QVERIFY(!series.series(21));
        const QVector<QwtIntervalSample> bar = series.bytesBars(StatisticsSeries::TotalInBar);
        QCOMPARE(bar.size(), 1);
        // The total-in bar of the latest sample takes the slot 160 to 180 on the bytes graph's x
        // axis, with height 100 * 2 + 400 = 600.
        QCOMPARE(bar.first().interval.minValue(), 160.0);
        QCOMPARE(bar.first().interval.maxValue(), 180.0);
        QCOMPARE(bar.first().value, 600.0);
        // This is the larger of the latest totals: 800 out against 600 in.
        QCOMPARE(series.maxTotalBytes(), quint64(800));
        // The series reads the list as it is when drawn.
        list.append(1700001800, 1700000000, 3);
        // After a third sample is appended to the list, the same series reports three points
        // without being rebuilt.
        QCOMPARE(series.series(StatsData::UsedNodes)->size(), size_t(3));

        // A series without a list has no data series, and one over an empty list has no bars and a
        // maximum of 0.
        StatisticsSeries empty(nullptr);
        QVERIFY(!empty.series(0));
        StatsSampleList none;
        StatisticsSeries overNone(&none);
        QVERIFY(overNone.bytesBars(StatisticsSeries::TotalInBar).isEmpty());
        QCOMPARE(overNone.maxTotalBytes(), quint64(0));
    }

    void archiveRoundTrip()
    {
        SampleList list(3);
        // A non-default offset on one sample checks that offsets travel through the archive, not
        // just sample times.
        list.samples.at(1)->setStatsOffset(42);
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        XmlTargetWriter writer(&list.samples);
        QVERIFY(writeStatsArchive(writer, &buffer));
        buffer.close();
        // Doubles are written with six significant digits. The management-in rate is stored under
        // the name _control_in_kbs.
        QVERIFY(buffer.data().contains("<_web_out_kbs>1.23457e+06</_web_out_kbs>"));
        QVERIFY(buffer.data().contains("<_control_in_kbs>12.5</_control_in_kbs>"));

        // The reader appends newly allocated samples to this list, and they are deleted at the end
        // of the test.
        StatsSampleList read;
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        XmlTargetReader reader(&read);
        QVERIFY2(readStatsArchive(reader, &buffer), qPrintable(reader.errorString()));
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(1)->statsOffset(), quint64(42));
        QCOMPARE(read.at(2)->getSampleTime(), list.samples.at(2)->getSampleTime());
        QCOMPARE(read.at(2)->getNodesInBytes(), quint64(300));
        QCOMPARE(read.at(2)->registeredNodes(), 30);
        // The value read back is the six-digit text, 1234570, not the 1234567.89 that was set.
        QCOMPARE(read.at(0)->getWebOutKbs(), 1234570.0);
        qDeleteAll(read);
    }

    void archiveRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("accepted");
        // A minimal sample body: only the used-node count, set to 5.
        const QByteArray stats = "<Stats><_fh_used>5</_fh_used></Stats>";
        // Only version "8.0" is accepted. An 8.0 document with no Stats children is accepted with
        // no samples.
        QTest::newRow("8.0") << QByteArray("<Rovane version=\"8.0\">" + stats + "</Rovane>") << 1
                             << true;
        QTest::newRow("no samples") << QByteArray("<Rovane version=\"8.0\"/>") << 0 << true;
        // A refused document yields no samples, even when it holds a valid Stats element.
        QTest::newRow("8.1") << QByteArray("<Rovane version=\"8.1\">" + stats + "</Rovane>") << 0
                             << false;
        QTest::newRow("8") << QByteArray("<Rovane version=\"8\"/>") << 0 << false;
        QTest::newRow("no version") << QByteArray("<Rovane/>") << 0 << false;
        QTest::newRow("other root") << QByteArray("<Workspaces version=\"8.0\"/>") << 0 << false;
        QTest::newRow("empty") << QByteArray() << 0 << false;
        // Unknown elements inside Stats are skipped, including nested ones. A byte count above the
        // quint64 maximum reads as 0 while the rest of the sample is kept.
        QTest::newRow("unknown children skipped")
            << QByteArray("<Rovane version=\"8.0\"><Stats><x><y>1</y></x><_fh_used>5</_fh_used>"
                          "<_fh_in_bytes>99999999999999999999</_fh_in_bytes></Stats></Rovane>")
            << 1 << true;
    }
    void archiveRefused()
    {
        QFETCH(QByteArray, document);
        QBuffer buffer(&document);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        StatsSampleList read;
        XmlTargetReader reader(&read);
        // QTEST checks the return value against the row's accepted column, and the sample count
        // against its samples column.
        QTEST(readStatsArchive(reader, &buffer), "accepted");
        QTEST(int(read.size()), "samples");
        if (!read.isEmpty()) {
            QCOMPARE(read.first()->getUsedNodes(), 5);
            QCOMPARE(read.first()->getNodesInBytes(), quint64(0)); // past the range: 0
        }
        // The error text is only checked for Rovane-rooted rows that fail. The other-root and
        // empty rows are left unchecked.
        if (reader.hasError() && !document.isEmpty() && document.startsWith("<R"))
            QCOMPARE(reader.errorString(), QString("Invalid workspace structure file."));
        qDeleteAll(read);
    }

    void connectionsGraph()
    {
        // 13 samples, 600 seconds apart, with n running 1 to 13.
        SampleList list(13, 600); // offsets 0 to 7200
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        ConnectionsStatisticsGraph *graph = view.connectionsGraph();
        QVERIFY(graph);
        QList<bool> shown;
        // Each item's legend check must match its visibility. The expected pattern has the first
        // six of eleven items hidden at start.
        for (QwtPlotItem *item : graph->graphItems()) {
            QCOMPARE(graph->isLegendChecked(item), item->isVisible());
            shown << item->isVisible();
        }
        QCOMPARE(shown, (QList<bool>{false, false, false, false, false, false, true, true, true,
                                     true, true}));

        // Time frames: 1 hour, then 48 hours (longer than the list) and all.
        view.timeFrameCombo()->setCurrentIndex(5);
        QCOMPARE(bottomRange(graph), qMakePair(3600.0, 7200.0));
        QCOMPARE(bottomRange(view.bandwidthGraph()), qMakePair(3600.0, 7200.0));
        // Index 1, 48 hours, is longer than the 7200 seconds of data, so the axis shows the whole
        // list, as index 0 does.
        view.timeFrameCombo()->setCurrentIndex(1);
        QCOMPARE(bottomRange(graph), qMakePair(0.0, 7200.0));
        view.timeFrameCombo()->setCurrentIndex(0);
        QCOMPARE(bottomRange(graph), qMakePair(0.0, 7200.0));
        // The bytes graph has no time axis.
        QCOMPARE(bottomRange(view.bytesGraph()), qMakePair(0.0, 200.0));
        // The y axis tops out at the largest total: in for n = 13 is 1300 + 400 = 1700, which is
        // above the 800 out.
        QCOMPARE(view.bytesGraph()->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1700.0);
    }

    void legendTogglesCurve()
    {
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        BandwidthStatisticsGraph *graph = view.bandwidthGraph();
        // Item 4 of the bandwidth graph is the Total IN Kbs curve, as the title check confirms.
        QwtPlotItem *totalIn = graph->graphItems().at(4);
        QCOMPARE(totalIn->title().text(), QString("Total IN Kbs"));
        auto *legend = qobject_cast<QwtLegend *>(graph->legend());
        QVERIFY(legend);
        // The legend identifies the item by this info value. Emitting checked with it stands in
        // for a click on the legend entry.
        const QVariant info = graph->itemToInfo(totalIn);
        emit legend->checked(info, false, 0);
        QVERIFY(!totalIn->isVisible());
        QVERIFY(!graph->isLegendChecked(totalIn));
        emit legend->checked(info, true, 0);
        QVERIFY(totalIn->isVisible());
    }

    void colors()
    {
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        // Gives every preference index its own hue first, so each colour read below shows which
        // index it came from.
        for (int index = 0; index < consolePreferences::ColorCount; ++index)
            requests.preferences.setColor(index, colorOf(index));
        requests.preferences.setColor(13, Qt::red);
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        auto *controlsIn =
            static_cast<StatisticsGraphCurve *>(view.bandwidthGraph()->graphItems().at(1));
        QCOMPARE(controlsIn->title().text(), QString("Controls IN Kbs"));
        // The curve uses preference 13 at alpha 150. rgb() compares the colour apart from that
        // alpha.
        QCOMPARE(controlsIn->pen().color().rgb(), QColor(Qt::red).rgb());
        QCOMPARE(controlsIn->pen().color().alpha(), 150);
        // The view follows the preferences as they change.
        requests.preferences.setColor(13, Qt::blue);
        QCOMPARE(controlsIn->brush().color().rgb(), QColor(Qt::blue).rgb());
        auto *clientsIn =
            static_cast<StatisticsGraphCurve *>(view.bandwidthGraph()->graphItems().at(0));
        // Clients in reads preference 15, and the second bar of the bytes graph reads preference
        // 22.
        QCOMPARE(clientsIn->pen().color().rgb(), colorOf(15).rgb());
        QCOMPARE(view.bytesGraph()->bars().at(1)->color(), colorOf(22));
    }

    // With the default colours every series of a graph reads as a colour of
    // its own, on the plot and in its legend.
    void defaultColoursTellSeriesApart()
    {
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        QList<QList<QPair<QString, QColor>>> graphs;
        // Every item of these two graphs is taken to be a StatisticsGraphCurve. The colour is
        // rebuilt from rgb() so its alpha is left out of the comparison.
        for (TimeStatisticsGraph *graph :
             {static_cast<TimeStatisticsGraph *>(view.connectionsGraph()),
              static_cast<TimeStatisticsGraph *>(view.bandwidthGraph())}) {
            QList<QPair<QString, QColor>> colours;
            for (QwtPlotItem *item : graph->graphItems())
                colours << qMakePair(item->title().text(),
                                     QColor(static_cast<StatisticsGraphCurve *>(item)->pen().color().rgb()));
            graphs << colours;
        }
        QList<QPair<QString, QColor>> bars;
        for (HistogramItem *bar : view.bytesGraph()->bars())
            bars << qMakePair(bar->title().text(), bar->color());
        graphs << bars;

        // Compares each pair within one graph only. Colours on different graphs may be alike.
        for (const auto &colours : graphs) {
            for (int i = 0; i < colours.size(); ++i) {
                for (int j = i + 1; j < colours.size(); ++j) {
                    const double difference =
                        Legibility::difference(colours.at(i).second, colours.at(j).second);
                    QVERIFY2(difference >= Legibility::MinimumSeriesDifference,
                             qPrintable(QStringLiteral("%1 and %2 differ by %3")
                                            .arg(colours.at(i).first, colours.at(j).first)
                                            .arg(difference, 0, 'f', 1)));
                }
            }
        }
    }

    void timeLabels()
    {
        const QDateTime origin = QDateTime::fromSecsSinceEpoch(1700000000);
        StatisticsTimeScaleDraw draw(origin);
        // Offset 59.9 labels as origin + 59 seconds, so fractions of a second are dropped, not
        // rounded up.
        const QString label = draw.label(59.9).text();
        QCOMPARE(label.section('\n', 0, 0), origin.addSecs(59).time().toString(Qt::TextDate));
        // The second line is the date in the system locale's short format.
        QCOMPARE(label.section('\n', 1, 1),
                 QLocale::system().toString(origin.date(), QLocale::ShortFormat));
    }

    void histogramBars()
    {
        HistogramItem item;
        item.setData({QwtIntervalSample(50, 0, 20), QwtIntervalSample(80, 20, 40)});
        const QRectF rect = item.boundingRect();
        // The bars reach up to 50 and 80, but the bounding rectangle starts at 0, so the baseline
        // stays in view.
        QCOMPARE(rect.top(), 0.0); // stretched down to the baseline
        QCOMPARE(rect.bottom(), 80.0);
        item.setColor(Qt::darkGreen);
        // A bar of value 0 is not drawn; the others are.
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QwtScaleMap x, y;
        x.setPaintInterval(0, 100);
        x.setScaleInterval(0, 100);
        // The y map is flipped: value 0 paints at the bottom, row 100, and value 100 at row 0.
        y.setPaintInterval(100, 0);
        y.setScaleInterval(0, 100);
        item.setData({QwtIntervalSample(0, 0, 20), QwtIntervalSample(80, 40, 60)});
        item.draw(&painter, x, y, QRectF(0, 0, 100, 100));
        painter.end();
        // Pixel (10, 95) lies in the 0 to 20 slot, whose bar has value 0, so it stays white.
        QCOMPARE(image.pixelColor(10, 95), QColor(Qt::white));
        // The bar in slot 40 to 60 has value 80, which paints from row 100 up to row 20, so (50,
        // 60) falls inside it.
        QCOMPARE(image.pixelColor(50, 60), QColor(Qt::darkGreen));
    }

    void summary()
    {
        SampleList list(3);
        RecordingSession requests;
        requests.status.setReleaseVersion(ROVANE_RELEASE);
        requests.status.setReleaseBuild("42");
        requests.status.setManagementProtocolVersion(862);
        requests.status.setStartupTime(1690000000);
        StatisticsSeries series(&list.samples);
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        // The version line joins the release and build as "release - Build build".
        QCOMPARE(view.summaryText("serverVersion"), QString(ROVANE_RELEASE " - Build 42"));
        // Rates show two decimals and a Kb/s unit: 12.5 reads as 12.50 Kb/s.
        QCOMPARE(view.summaryText("manKbsIn"), QString("12.50 Kb/s"));
        // The latest sample has n = 3: 300 + 400 = 700 bytes in, and its time is 1700000000 + 2 *
        // 600 = 1700001200.
        QCOMPARE(view.summaryText("totalBytesIn"), QString("700"));
        QCOMPARE(view.summaryText("lastUpdate"),
                 QLocale::system().toString(QDateTime::fromSecsSinceEpoch(1700001200),
                                            QLocale::ShortFormat));

        // A sample with no time set. For it, the test expects boot time and last update to read
        // Unavailable and the nodes-in line to read 0 despite its counter of 5. The protocol
        // version still comes from the status.
        RConsoleStatisticsSample unknown;
        unknown.setNodesInBytes(5);
        view.updateStats(&unknown);
        QCOMPARE(view.summaryText("serverBootTime"), QString("Unavailable"));
        QCOMPARE(view.summaryText("lastUpdate"), QString("Unavailable"));
        QCOMPARE(view.summaryText("rcBytesIn"), QString("0"));
        QCOMPARE(view.summaryText("totalKbsOut"), QString("0.00 Kb/s"));
        QCOMPARE(view.summaryText("networkProtocolVersion"), QString("862"));
    }

    void byteCounters_data()
    {
        // A counter's summary line and its bar of the bytes graph.
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("bar");
        QTest::addColumn<quint64>("bytes");
        // Each counter its own bit, so that a total or a line fed by another
        // counter reads another number.
        QTest::newRow("clients in") << "rcBytesIn" << int(StatisticsSeries::NodesInBar) << quint64(1);
        QTest::newRow("management in") << "manBytesIn" << int(StatisticsSeries::ManagementsInBar) << quint64(2);
        QTest::newRow("notificators in") << "notBytesIn" << int(StatisticsSeries::NotificatorsInBar) << quint64(4);
        QTest::newRow("web in") << "httpBytesIn" << int(StatisticsSeries::WebInBar) << quint64(8);
        QTest::newRow("clients out") << "rcBytesOut" << int(StatisticsSeries::NodesOutBar) << quint64(16);
        QTest::newRow("management out") << "manBytesOut" << int(StatisticsSeries::ManagementsOutBar)
                                        << quint64(32);
        QTest::newRow("notificators out") << "notBytesOut" << int(StatisticsSeries::NotificatorsOutBar)
                                          << quint64(64);
        QTest::newRow("web out") << "httpBytesOut" << int(StatisticsSeries::WebOutBar) << quint64(128);
        QTest::newRow("total in") << "totalBytesIn" << int(StatisticsSeries::TotalInBar) << quint64(15);
        QTest::newRow("total out") << "totalBytesOut" << int(StatisticsSeries::TotalOutBar) << quint64(240);
    }

    // Each byte counter reaches its own summary line and bar, and the totals
    // add the counters of their own direction.
    void byteCounters()
    {
        QFETCH(QString, summary);
        QFETCH(int, bar);
        QFETCH(quint64, bytes);
        // sampleAt gives the node counts and times, and all eight byte counters are then
        // overwritten with their own bits.
        RClientLib::RStatisticsSample counted = sampleAt(1700000000);
        counted.setNodesInBytes(1);
        counted.setManagementsInBytes(2);
        counted.setNotificatorsInBytes(4);
        counted.setWebInBytes(8);
        counted.setNodesOutBytes(16);
        counted.setManagementsOutBytes(32);
        counted.setNotificatorsOutBytes(64);
        counted.setWebOutBytes(128);
        SampleList list;
        auto *sample = new RConsoleStatisticsSample(1700000000);
        QVERIFY(sample->Unmarshall(counted.Marshall()));
        list.samples << sample;
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        // The view is fed the sample directly, with no announce, before its summary is read.
        view.updateStats(sample);
        QCOMPARE(view.summaryText(summary), QString::number(bytes));
        const QVector<QwtIntervalSample> bars = series.bytesBars(bar);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().value, double(bytes));
    }

    void historyLayout()
    {
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        // No third series, as with a history view. The view then has only the Connections and
        // Bandwidth tabs, and the reset button is either absent or hidden.
        StatisticsView view(&series, &series, nullptr, &list.samples, requests.context());
        // Hiding the summaries must also hide the connections resume widget.
        view.setSummariesVisible(false);
        QCOMPARE(view.tabs()->count(), 2);
        QCOMPARE(view.tabs()->tabText(0), QString("Connections"));
        QCOMPARE(view.tabs()->tabText(1), QString("Bandwidth"));
        QVERIFY(!view.findChild<QPushButton *>("resetCounters") ||
                !view.findChild<QPushButton *>("resetCounters")->isVisibleTo(&view));
        QVERIFY(!view.findChild<QWidget *>("connectionsResume")->isVisibleTo(&view));
    }

    void fitsASmallScreen_data()
    {
        QTest::addColumn<QString>("skin");
        for (const QString &name : BuiltInSkinScope::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    // On a screen of 800x600 (the test platform's) the view opens whole in
    // every skin, each page's buttons in sight: the graphs give up canvas
    // height, and show fewer value labels rather than labels that overlap.
    void fitsASmallScreen()
    {
        QFETCH(QString, skin);
        const BuiltInSkinScope scope(skin);
        // 48 samples give the graphs a full set of points and value labels to lay out.
        SampleList list(48);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        // The view's least size is the larger of its size hint and its set minimum, and it must
        // fit the available area.
        const QSize least = view.minimumSizeHint().expandedTo(view.minimumSize());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area.size(), QSize(800, 600));
        QVERIFY2(least.width() <= area.width() && least.height() <= area.height(),
                 qPrintable(QStringLiteral("at least %1x%2").arg(least.width()).arg(least.height())));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // QTRY waits for the window manager to settle the frame before checking it.
        QTRY_VERIFY2(area.contains(view.frameGeometry()),
                     qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(view.width()).arg(view.height())
                                    .arg(view.x()).arg(view.y())));
        for (int page = 0; page < view.tabs()->count(); ++page) {
            view.tabs()->setCurrentIndex(page);
            // Only visible buttons with text are checked. Icon-only and hidden buttons may lie
            // outside the area.
            for (QPushButton *button : view.findChildren<QPushButton *>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                QTRY_VERIFY2(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())),
                             qPrintable(button->text()));
            }
            auto *graph = qobject_cast<QwtPlot *>(view.tabs()->currentWidget()->findChild<QwtPlot *>());
            QVERIFY(graph);
            const QwtScaleWidget *values = graph->axisWidget(QwtPlot::yLeft);
            // Major ticks carry the value labels. Their count times the font height must fit the
            // axis height, or the labels would overlap.
            const int labels = graph->axisScaleDiv(QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick).size();
            QTRY_VERIFY2(labels * QFontMetrics(values->font()).height() <= values->height(),
                         qPrintable(QStringLiteral("%1 labels on %2 px").arg(labels).arg(values->height())));
        }
    }

    void resetCounters_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sent");
        // The request goes out only when the console is online and the answer is yes. The question
        // is asked in every row, including offline.
        QTest::newRow("yes") << true << "yes" << 1;
        QTest::newRow("no") << true << "no" << 0;
        QTest::newRow("offline") << false << "yes" << 0;
    }
    void resetCounters()
    {
        QFETCH(bool, online);
        QFETCH(QString, answer);
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        requests.online = online;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        ModalDialogDriver driver;
        // The dialog driver is primed before resetCounters opens its modal question, and it
        // answers once the question appears.
        driver.pressButton(answer);
        view.resetCounters();
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.seenDialogs().first().contains("reset the bytes counters"));
        QTEST(int(requests.sentWith(MessageCode::ResetStatsCounters).size()), "sent");
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // .axl is added unless the name already ends in lower-case .axl, so an upper-case .AXL
        // still gets the extension.
        QTest::newRow("no extension") << "report"
                                      << "report.axl";
        QTest::newRow("upper case") << "report.AXL"
                                    << "report.AXL.axl";
        QTest::newRow("extension") << "report.axl"
                                   << "report.axl";
    }
    void exportNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        QTemporaryDir dir;
        ModalDialogDriver driver;
        driver.typeText(dir.filePath(typed));
        view.actExportArchive();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(QFile::exists(dir.filePath(written)),
                 qPrintable(QDir(dir.path()).entryList().join(',')));
        // The chosen folder is remembered under this settings key for the next export dialog.
        QCOMPARE(QSettings().value("fileSelectorsCaches/ExportArchive").toString(), dir.path());
        // No busy cursor may be left over after export.
        QVERIFY(!QApplication::overrideCursor());
    }

    void exportSpreadsheetAndPdf()
    {
        SampleList list(1);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView live(&series, &series, &series, &list.samples, requests.context());
        StatisticsView history(&series, &series, nullptr, &list.samples, requests.context());
        QTemporaryDir dir;
        ModalDialogDriver driver;
        // Answers go to the three file dialogs in the order they open: spreadsheet, live PDF,
        // history PDF.
        driver.typeText(dir.filePath("stats"))
            .typeText(dir.filePath("live"))
            .typeText(dir.filePath("old"));
        live.actExportXls();
        live.actExportPdf();
        history.actExportPdf();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));

        QFile sheet(dir.filePath("stats.xls"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QByteArray html = sheet.readAll();
        // The spreadsheet is one line of HTML: a header row and one row per sample, two rows for
        // one sample.
        QVERIFY(!html.contains('\n'));
        QCOMPARE(html.count("<TR>"), 2);
        QVERIFY(html.startsWith(
            "<HTML><BODY><TABLE><TR><TD>Update Time</TD><TD>Connected clients</TD>"));
        // The sample time is written as raw seconds, and connected clients as 7 for n = 1.
        QVERIFY(html.contains("<TD>1700000000</TD><TD>7</TD>"));
        // Web out, then the totals in and out.
        QVERIFY(html.contains("<TD>100</TD><TD>500</TD><TD>800</TD>"));
        QVERIFY(html.contains("<TD>1.23457e+06</TD></TR></TABLE></BODY></HTML>"));

        QFile livePdf(dir.filePath("live.pdf"));
        QVERIFY(livePdf.open(QIODevice::ReadOnly));
        const QByteArray liveBytes = livePdf.readAll();
        QFile oldPdf(dir.filePath("old.pdf"));
        QVERIFY(oldPdf.open(QIODevice::ReadOnly));
        const QByteArray oldBytes = oldPdf.readAll();
        // Counts page objects by "/Type /Page" followed by a newline or a space, so "/Type /Pages"
        // is not counted. The live view with its third series prints three pages, and the history
        // view two.
        QCOMPARE(liveBytes.count("/Type /Page\n") + liveBytes.count("/Type /Page "), 3);
        QCOMPARE(oldBytes.count("/Type /Page\n") + oldBytes.count("/Type /Page "), 2);
    }

    void exportFailure()
    {
        SampleList list(3);
        StatisticsSeries series(&list.samples);
        RecordingSession requests;
        StatisticsView view(&series, &series, &series, &list.samples, requests.context());
        ModalDialogDriver driver;
        // The export writes under a folder that cannot exist. The driver types the name and then
        // confirms the error box that follows.
        driver.typeText("/proc/no-such-folder/stats").pressButton("ok");
        view.actExportXls();
        QVERIFY(driver.waitUntilDone());
        // The two dialogs are the file chooser and then the error, whose message names the file
        // with .xls added.
        QCOMPARE(driver.seenDialogs().size(), 2);
        QVERIFY(driver.seenDialogs().at(1).contains(
            "Cannot write file /proc/no-such-folder/stats.xls"));
        QVERIFY(!QApplication::overrideCursor());
    }
};

int runStatisticsTests(int argc, char **argv)
{
    // Runs the TestStatistics slots through the shared runTestClass helper and returns its exit
    // code.
    return runTestClass<TestStatistics>(argc, argv);
}

#include "tst_statistics.moc"
