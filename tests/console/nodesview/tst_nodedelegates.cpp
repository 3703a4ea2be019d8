// The usage columns' delegates, painted into pictures and read back one
// pixel row at a time.
#include "TestMain.h"
#include "NodeRecords.h"

#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/nodeColumns.h>
#include <nodesview/hostUsageDelegates.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

namespace NodeStatus = RClientLib::NodeStatus;

// A pixel as the tests see it: c a colour fill, g a grey fill, o an outline
// or text, w the white base.
char pixelClass(QRgb rgb)
{
    // Colour is tested first, so a saturated but dark pixel (value 100 or less) counts as an
    // outline or grey. For example, (0,255,0) gives c, (160,160,160) gives g, black gives o and
    // white gives w.
    const QColor colour(rgb);
    if (colour.hsvSaturation() > 80 && colour.value() > 100)
        return 'c';
    if (colour.value() <= 80)
        return 'o';
    if (colour.value() <= 215)
        return 'g';
    return 'w';
}

// The row's runs of non-white pixels, left to right: "o c24 o" is an
// outline pixel, 24 coloured ones and another outline pixel.
QString rowSignature(const QImage &image, int y)
{
    // Runs of white are dropped, so a blank row gives an empty string, and a run of one pixel is
    // written without its count.
    QStringList runs;
    char current = 'w';
    int length = 0;
    // Adds the run now ending to the list, unless it is white.
    auto close = [&] {
        if (current != 'w' && length > 0)
            runs << (QString(QLatin1Char(current)) + (length > 1 ? QString::number(length) : QString()));
    };
    for (int x = 0; x < image.width(); ++x) {
        const char kind = pixelClass(image.pixel(x, y));
        // A change of class ends the current run; equal neighbours only lengthen it.
        if (kind != current) {
            close();
            current = kind;
            length = 0;
        }
        ++length;
    }
    // Closes the run that reaches the right edge.
    close();
    return runs.join(QLatin1Char(' '));
}

QImage paintCell(QStyledItemDelegate *delegate, const QModelIndex &index, int width)
{
    // A white 20-pixel-high cell, so every expected row index y must lie in 0..19.
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 20);
    option.state = QStyle::State_Enabled;
    // Base and text colours are set here so that the fills and letters the classifier sees do not
    // depend on the platform palette.
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    option.palette = palette;
    option.fontMetrics = QFontMetrics(option.font);
    QPainter painter(&image);
    delegate->paint(&painter, option, index);
    return image;
}

} // namespace

class tst_nodedelegates : public QObject
{
    Q_OBJECT

private slots:
    void rampColours_data();
    void rampColours();
    void paintedRows_data();
    void paintedRows();
    void hostRowsUseTheirFirstInstance();
};

void tst_nodedelegates::rampColours_data()
{
    // disks picks the disk ramp over the usage ramp; expected is the exact colour.
    QTest::addColumn<bool>("disks");
    QTest::addColumn<float>("value");
    QTest::addColumn<QColor>("expected");
    // The usage ramp runs from green at 0 through yellow at 50 to red at 100, moving one channel
    // in each half: 25 gives (127,255,0) and 75 gives (255,127,0). Values above 100 stay red.
    QTest::newRow("use 0") << false << 0.0f << QColor(0, 255, 0);
    QTest::newRow("use 25") << false << 25.0f << QColor(127, 255, 0);
    QTest::newRow("use 50") << false << 50.0f << QColor(255, 255, 0);
    QTest::newRow("use 75") << false << 75.0f << QColor(255, 127, 0);
    QTest::newRow("use 100") << false << 100.0f << QColor(255, 0, 0);
    QTest::newRow("use 150 stays red") << false << 150.0f << QColor(255, 0, 0);
    // The disk ramp starts yellow at 0, turns green at 50, then jumps back to near yellow just
    // past 50 and reaches red at 100: 50.5 gives (255,252,0).
    QTest::newRow("disks 0") << true << 0.0f << QColor(255, 255, 0);
    QTest::newRow("disks 25") << true << 25.0f << QColor(127, 255, 0);
    QTest::newRow("disks 50") << true << 50.0f << QColor(0, 255, 0);
    QTest::newRow("disks just above 50") << true << 50.5f << QColor(255, 252, 0);
    QTest::newRow("disks 75") << true << 75.0f << QColor(255, 127, 0);
    QTest::newRow("disks 100") << true << 100.0f << QColor(255, 0, 0);
}

void tst_nodedelegates::rampColours()
{
    QFETCH(bool, disks);
    QFETCH(float, value);
    QFETCH(QColor, expected);
    // Each row checks one ramp; the shiftColor checks below are the same in every row.
    QCOMPARE(disks ? nodeBarColors::disksRampColor(value) : nodeBarColors::usageRampColor(value),
             expected);
    // The bars' lower edge: every channel moved, within 0..255.
    QCOMPARE(nodeBarColors::shiftColor(QColor(10, 250, 128), 20), QColor(30, 255, 148));
    // Channels are clamped at 0: 30 - 50 becomes 0, while 200 - 50 gives 150.
    QCOMPARE(nodeBarColors::shiftColor(QColor(30, 0, 200), -50), QColor(0, 0, 150));
}

void tst_nodedelegates::paintedRows_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("threads");
    // Holds the CPU or memory text, the progress as a number, or the free space of a 100-unit
    // drive, as the column needs.
    QTest::addColumn<QByteArray>("usage");   // CPU or RAM text, progress, free disk
    QTest::addColumn<quint64>("affinity");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("y");
    // Besides an exact signature, "text" means letters but no colour run, and "text, bar" means
    // text followed by exactly one colour run.
    QTest::addColumn<QString>("row");   // "text": letters drawn, no colour fill

    const int cpu = nodeColumns::CpuUsage;
    const int ram = nodeColumns::MemoryUsage;
    const int progress = nodeColumns::Progress;
    const int disks = nodeColumns::AverageDisksUsage;
    const int affinity = nodeColumns::AffinityMask;
    const int working = NodeStatus::Working;
    const int idle = NodeStatus::Idle;

    // 120 pixels: four boxes of 26 pixels from x 3, 32, 61 and 90; the
    // overall bar below spans them all.
    QTest::newRow("cpu box per thread")
        << cpu << idle << 4 << QByteArray("100 50 0 25 50") << quint64(0) << 0 << 120 << 5
        << "o c24 o o c12 o o o o c6 o";
    // In the row above, each 26-pixel box keeps 24 pixels inside its outlines and fills them in
    // proportion to its thread: 100 gives c24, 50 gives c12, 25 gives c6, and 0 leaves only the
    // two outlines. This row reads y 13, the overall bar.
    QTest::newRow("cpu overall bar")
        << cpu << idle << 4 << QByteArray("100 50 0 25 50") << quint64(0) << 0 << 120 << 13
        << "o c56 o";
    // At 60 pixels the eight threads get no boxes of their own: y 5 holds one bar and y 13 the
    // overall one.
    QTest::newRow("cpu narrow: one mean bar")
        << cpu << idle << 8 << QByteArray("100 100 100 100 0 0 0 0 80") << quint64(0) << 0 << 60
        << 5 << "o c26 o";
    QTest::newRow("cpu narrow, overall")
        << cpu << idle << 8 << QByteArray("100 100 100 100 0 0 0 0 80") << quint64(0) << 0 << 60
        << 13 << "o c43 o";
    // With fewer figures than threads, every box is drawn empty.
    QTest::newRow("cpu fewer values than threads")
        << cpu << idle << 4 << QByteArray("90 90") << quint64(0) << 0 << 120 << 5
        << "o o o o o o o o";
    // Both 150 and -3 lie outside 0..100, so neither box is filled.
    QTest::newRow("cpu out of range counts 0")
        << cpu << idle << 2 << QByteArray("150 -3 100") << quint64(0) << 0 << 120 << 5 << "o o o o";
    // Any text the network sends: a bar from what reads as a figure.
    QTest::newRow("cpu words and non-finite figures")
        << cpu << idle << 4 << QByteArray("nan busy inf 75 -inf") << quint64(0) << 0 << 120 << 5
        << "o o o o o o o c19 o";
    // Offline and no-rights nodes keep the outlines but draw no fill, even at 100.
    QTest::newRow("cpu offline: outlines only")
        << cpu << int(NodeStatus::Offline) << 4 << QByteArray("100 100 100 100 100") << quint64(0)
        << 0 << 120 << 5 << "o o o o o o o o";
    QTest::newRow("cpu no rights: outlines only")
        << cpu << int(NodeStatus::NoRights) << 4 << QByteArray("100 100 100 100 100") << quint64(0)
        << 0 << 120 << 13 << "o o";

    // Memory: physical and swap side by side, the fifth figure below.
    QTest::newRow("ram half, no swap")
        << ram << idle << 0 << QByteArray("16 8 4 0") << quint64(0) << 0 << 120 << 4 << "o c27 o o o";
    // The swap bar fills 1 of 4, 13 of its pixels, beside the physical bar.
    QTest::newRow("ram swap bar")
        << ram << idle << 0 << QByteArray("16 8 4 1 16") << quint64(0) << 0 << 120 << 4
        << "o c27 o o c13 o";
    // At y 13 the lower bar, driven by the fifth figure, 16 of 16, is full.
    QTest::newRow("ram lower bar")
        << ram << idle << 0 << QByteArray("16 8 4 1 16") << quint64(0) << 0 << 120 << 13 << "o c111 o";
    QTest::newRow("ram words: empty")
        << ram << idle << 0 << QByteArray("lots of it used now") << quint64(0) << 0 << 120 << 4
        << "o o o o";
    // "8.5" is not read as a figure, which leaves the physical bar empty while the swap bar still
    // fills 13.
    QTest::newRow("ram, one figure no number")
        << ram << idle << 0 << QByteArray("16 8.5 4 1") << quint64(0) << 0 << 120 << 4
        << "o o o c13 o";
    // Fewer than four figures draw neither bar.
    QTest::newRow("ram three fields: empty")
        << ram << idle << 0 << QByteArray("16 8 4") << quint64(0) << 0 << 120 << 4 << "o o o o";
    // Used above the total fills the bar and no more, even at the largest 64-bit value.
    QTest::newRow("ram over the total: full")
        << ram << idle << 0 << QByteArray("10 30 0 0") << quint64(0) << 0 << 120 << 4 << "o c53 o o o";
    QTest::newRow("ram far over the total: full")
        << ram << idle << 0 << QByteArray("1 18446744073709551615 0 0") << quint64(0) << 0 << 120
        << 4 << "o c53 o o o";

    // Disks: the usage from one drive of 100 with the given free space.
    QTest::newRow("disks 25") << disks << idle << 0 << QByteArray("75") << quint64(0) << 0 << 120
                              << 8 << "o c28 o";
    QTest::newRow("disks 75") << disks << idle << 0 << QByteArray("25") << quint64(0) << 0 << 120
                              << 8 << "o c86 o";

    // Progress of a working node; the view mode from the preferences.
    QTest::newRow("progress bar") << progress << working << 0 << QByteArray("50") << quint64(0)
                                  << 0 << 120 << 8 << "o c57 o";
    QTest::newRow("progress above 100: full")
        << progress << working << 0 << QByteArray("130") << quint64(0) << 0 << 120 << 8 << "o c114 o";
    // A node that is not working paints nothing in this column.
    QTest::newRow("progress of an idle node") << progress << idle << 0 << QByteArray("50")
                                              << quint64(0) << 0 << 120 << 8 << "";
    // A negative progress draws text but no bar.
    QTest::newRow("progress below 0") << progress << working << 0 << QByteArray("-5") << quint64(0)
                                      << 0 << 120 << 8 << "text";
    // The delegate's view mode picks the drawing: 0 draws the bar, 1 the text only, 2 both; below
    // 40 pixels, mode 2 falls back to text alone.
    QTest::newRow("progress percentage only")
        << progress << working << 0 << QByteArray("50") << quint64(0) << 1 << 120 << 8 << "text";
    QTest::newRow("progress both")
        << progress << working << 0 << QByteArray("50") << quint64(0) << 2 << 120 << 8 << "text, bar";
    QTest::newRow("progress both, narrow: text")
        << progress << working << 0 << QByteArray("50") << quint64(0) << 2 << 40 << 8 << "text";

    // Affinity: one box per thread, green when usable.
    QTest::newRow("affinity mask 5")
        << affinity << idle << 4 << QByteArray() << quint64(5) << 0 << 120 << 7
        << "o c24 o o g24 o o c24 o o g24 o";
    QTest::newRow("affinity mask 0: every thread")
        << affinity << idle << 4 << QByteArray() << quint64(0) << 0 << 120 << 7
        << "o c24 o o c24 o o c24 o o c24 o";
    // Thread 33 maps back to bit 0, so with mask 1 the first and the last box are coloured.
    QTest::newRow("affinity 33 threads: bit 0 again")
        << affinity << idle << 33 << QByteArray() << quint64(1) << 0 << 1000 << 7
        << ("o c25 o" + QString(" o g25 o").repeated(31) + " o c25 o");
    // An offline node draws its boxes as grey outlines with no fill.
    QTest::newRow("affinity offline: grey outlines")
        << affinity << int(NodeStatus::Offline) << 4 << QByteArray() << quint64(5) << 0 << 120 << 7
        << "g g g g g g g g";
    // Thirty-two boxes do not fit in 120 pixels, so none are drawn.
    QTest::newRow("affinity boxes too narrow") << affinity << idle << 32 << QByteArray()
                                               << quint64(5) << 0 << 120 << 7 << "";
}

void tst_nodedelegates::paintedRows()
{
    QFETCH(int, column);
    QFETCH(int, status);
    QFETCH(int, threads);
    QFETCH(QByteArray, usage);
    QFETCH(quint64, affinity);
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(int, y);
    QFETCH(QString, row);

    // One node, id 7; only the field the column reads is set from the usage text.
    NodeSpec spec = node(7, "10.0.0.7", status);
    spec.threads = threads;
    spec.affinity = affinity;
    if (column == nodeColumns::CpuUsage)
        spec.cpu = usage;
    if (column == nodeColumns::MemoryUsage)
        spec.ram = usage;
    if (column == nodeColumns::AverageDisksUsage)
        spec.drives = {{100, usage.toULongLong()}};
    instancesBaseModel model;
    model.addNodeRecord(nodeFields(spec));
    if (column == nodeColumns::Progress)
        model.getInstance(7)->setCurrentJobTotalProgress(usage.toDouble());

    hostProgressDelegate progressDelegate;
    progressDelegate.setViewMode(mode);
    hostCpuUsageDelegate cpuDelegate;
    hostRamUsageDelegate ramDelegate;
    hostDisksUsageDelegate disksDelegate;
    hostAffinityMaskDelegate affinityDelegate;
    // Each column is matched to its own delegate; any other column falls to the affinity delegate.
    QStyledItemDelegate *delegate =
        column == nodeColumns::Progress            ? static_cast<QStyledItemDelegate *>(&progressDelegate)
        : column == nodeColumns::CpuUsage          ? &cpuDelegate
        : column == nodeColumns::MemoryUsage       ? &ramDelegate
        : column == nodeColumns::AverageDisksUsage ? static_cast<QStyledItemDelegate *>(&disksDelegate)
                                                   : &affinityDelegate;
    const QModelIndex index = model.index(0, column);
    // Every delegate asks for a height of 16 and no width.
    QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), index), QSize(0, 16));

    const QString painted = rowSignature(paintCell(delegate, index, width), y);
    if (row == QLatin1String("text")) {
        QVERIFY2(!painted.isEmpty() && !painted.contains(QLatin1Char('c')), qPrintable(painted));
    } else if (row == QLatin1String("text, bar")) {
        // Exactly one colour run, placed after the first characters of the signature, so the
        // letters come before the bar.
        QCOMPARE(painted.count(QLatin1Char('c')), 1);
        QVERIFY2(painted.indexOf(QLatin1Char('c')) > 4, qPrintable(painted));
    } else {
        QCOMPARE(painted, row);
    }
}

// A host row paints from its first instance; a host without one and a cell
// that stands for no node draw no fill, and the disks' -1 reads "Not
// available".
void tst_nodedelegates::hostRowsUseTheirFirstInstance()
{
    instancesBaseModel model;
    NodeSpec first = node(1, "10.0.0.1");
    first.threads = 2;
    // Two threads and then the overall figure: the host row should show the first box full and the
    // second empty. The second instance's four threads play no part.
    first.cpu = "100 0 50";
    NodeSpec second = node(2, "10.0.0.1");
    second.threads = 4;
    model.addNodeRecord(nodeFields(first));
    model.addNodeRecord(nodeFields(second));
    hostsBaseModel *hosts = model.hostsModel();
    const QModelIndex hostRow = hosts->index(0, nodeColumns::CpuUsage);
    hostCpuUsageDelegate cpu;
    // With two boxes in 120 pixels, each box holds 53, so the first thread's 100 gives c53.
    QCOMPARE(rowSignature(paintCell(&cpu, hostRow, 120), 5), QStringLiteral("o c53 o o o"));

    QStandardItemModel plain(1, 1);
    // A plain model that stands for no node: -1 should draw text without a fill.
    plain.setData(plain.index(0, 0), -1);
    hostDisksUsageDelegate disks;
    const QString notAvailable = rowSignature(paintCell(&disks, plain.index(0, 0), 120), 8);
    QVERIFY2(!notAvailable.isEmpty() && !notAvailable.contains(QLatin1Char('c')),
             qPrintable(notAvailable));
    plain.setData(plain.index(0, 0), 40);
    // Even a real usage figure draws only the outline here, since no node stands behind the cell.
    QCOMPARE(rowSignature(paintCell(&disks, plain.index(0, 0), 120), 8), QStringLiteral("o o"));
}

int runNodeDelegatesTests(int argc, char **argv)
{
    // Runs every slot of this class with the given command line and returns the test result.
    return runTestClass<tst_nodedelegates>(argc, argv);
}

#include "tst_nodedelegates.moc"
