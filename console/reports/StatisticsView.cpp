/*
 * Builds and runs the statistics dialog: a tabbed form of summary labels, up to three Qwt graphs
 * over shared series, a time-frame combo, an export menu and a counters reset. The constructor
 * calls buildForm first, then puts each graph into its page and removes pages that have no graph.
 * Last it loads colors and the newest sample. updateStats writes every summary label, finding each
 * by object name, then refreshes the graphs and rebases the unzoomed zoomers; resetTimeFrame does
 * only the graph part. The archive and Excel exports go through ReportFiles with a writer
 * callback, while the PDF export renders the graphs itself.
 */
#include "StatisticsView.h"

#include "ReportFiles.h"
#include "StatisticsGraphs.h"
#include "StatisticsSeries.h"
#include "StatsArchive.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>
#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <core/ModalSendGuard.h>
#include <core/EpochTime.h>
#include <rclientlib/RServerStatus.h>
#include <rframework/XmlTargetWriter.h>
#include <rframework/OwnerOnlyFile.h>
#include <rnet/DispatcherMessageCodes.h>

#include <qwt_plot_canvas.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_renderer.h>
#include <qwt_plot_zoomer.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Seconds of each time-frame combo entry, indexed in the order of the items added in the
// constructor: index 0 (entire buffer) is 0, and index 5 ("1 Hour") is 3600. The table and the
// item list must be changed together.
constexpr int kTimeFrames[] = {0, 172800, 86400, 43200, 21600, 3600, 1800, 600};

// Sample and startup times are seconds, formatted by EpochTime's short form.
QString dateTimeText(qint64 seconds)
{
    return EpochTime::shortText(seconds);
}

// Always two decimals, so 3.5 shows as "3.50 Kb/s".
QString rateText(double kbs)
{
    return QStringLiteral("%1 Kb/s").arg(QString::number(kbs, 'f', 2));
}

} // namespace

StatisticsView::StatisticsView(StatisticsSeries *bandwidth, StatisticsSeries *connections,
                               StatisticsSeries *bytes, StatsSampleList *samples,
                               const ReportsContext &context, QWidget *parent, qint64 outOf)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_samples(samples), m_bandwidth(bandwidth),
      m_connections(connections), m_bytes(bytes), m_context(context)
{
    // Runs first because every widget pointer used below (combo, buttons, pages, tabs) is created
    // there.
    buildForm();

    m_exportMenu = new QMenu(this);
    QAction *archive = m_exportMenu->addAction(tr("Rovane archive (.axl)"));
    QAction *xls = m_exportMenu->addAction(tr("Excel (.xls)"));
    QAction *pdf = m_exportMenu->addAction(tr("Adobe Reader (.pdf)"));
    // addAction parents each action to the menu; reparenting ties their lifetime to the dialog
    // instead.
    archive->setParent(this);
    xls->setParent(this);
    pdf->setParent(this);
    connect(archive, &QAction::triggered, this, &StatisticsView::actExportArchive);
    connect(xls, &QAction::triggered, this, &StatisticsView::actExportXls);
    connect(pdf, &QAction::triggered, this, &StatisticsView::actExportPdf);
    // The button has no clicked slot; pressing it only opens this menu.
    m_exportButton->setMenu(m_exportMenu);

    // Same order as kTimeFrames, which timeFrameSeconds indexes by the current index.
    m_timeFrame->addItems({tr("Entire buffer"), tr("48 Hours"), tr("24 Hours"), tr("12 Hours"),
                           tr("6 Hours"), tr("1 Hour"), tr("30 Minutes"), tr("10 Minutes")});
    m_timeFrame->setCurrentIndex(0);
    // The combo is filled before currentIndexChanged is connected, so resetTimeFrame never runs
    // here before the graphs exist. Without preferences, colors are never reloaded after
    // construction and reloadColors uses the defaults.
    if (m_context.preferences)
        connect(m_context.preferences, &consolePreferences::colorsChanged, this,
                &StatisticsView::reloadColors);
    connect(m_resetButton, &QPushButton::clicked, this, &StatisticsView::resetCounters);
    connect(m_timeFrame, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StatisticsView::resetTimeFrame);

    // insertWidget(1) puts each graph just after the page's summary box at index 0. On the
    // counters page this is above the reset button that buildForm added last.
    if (m_connections) {
        m_connectionsGraph =
            new ConnectionsStatisticsGraph(QwtText(tr("Connections graph")), m_connections, this);
        static_cast<QVBoxLayout *>(m_connectionsPage->layout())
            ->insertWidget(1, m_connectionsGraph);
        // The zoomer is kept so rebaseZoom can reach it; the bytes graph gets no time tools and no
        // zoomer.
        addTimeTools(m_connectionsGraph, &m_connectionsZoomer);
    }
    if (m_bandwidth) {
        m_bandwidthGraph =
            new BandwidthStatisticsGraph(QwtText(tr("Bandwidth graph")), m_bandwidth, this);
        static_cast<QVBoxLayout *>(m_bandwidthPage->layout())->insertWidget(1, m_bandwidthGraph);
        addTimeTools(m_bandwidthGraph, &m_bandwidthZoomer);
    }
    if (m_bytes) {
        m_bytesGraph = new BytesStatisticsGraph(QwtText(tr("Bytes graph")), m_bytes, this);
        static_cast<QVBoxLayout *>(m_countersPage->layout())->insertWidget(1, m_bytesGraph);
    }
    // Pages without a graph go; by page, as removing one moves the others.
    for (QWidget *page : {m_connectionsPage, m_countersPage, m_bandwidthPage}) {
        const bool used = (page == m_connectionsPage && m_connectionsGraph) ||
                          (page == m_countersPage && m_bytesGraph) ||
                          (page == m_bandwidthPage && m_bandwidthGraph);
        if (!used) {
            // removeTab only detaches the page, so deleteLater frees it. The box pointers of
            // removed pages stay set, but setSummariesVisible only touches a box whose graph
            // exists.
            m_tabs->removeTab(m_tabs->indexOf(page));
            page->deleteLater();
        }
    }

    // Needs the graphs built above, because it colors only the graphs that exist.
    reloadColors();
    // With an empty list the labels keep the "0" and "0.0" placeholders set by buildPage.
    if (m_samples && !m_samples->isEmpty())
        updateStats(m_samples->last());
    // A view of part of the query says so; its graphs are of that part.
    const qint64 held = m_samples ? m_samples->size() : 0;
    // For a query of 5000 samples with 1000 held, the note reads "first 1000 of the 5000". The
    // default outOf of 0 never exceeds held, so a view over a full list shows no note.
    if (outOf > held) {
        m_boundNote->setText(tr("This view holds the first %1 of the %2 samples of the query; "
                                "the graphs below and the exports cover these %1 samples only.")
                                 .arg(held)
                                 .arg(outOf));
        m_boundNote->show();
    }

    // The skin is applied last, after every widget is in place.
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("statisticsView"));
    applySkin();
}

StatisticsView::~StatisticsView() = default;

// Lays out the top row (combo, spacer, export button), the hidden note and three tab pages at the
// bottom. Each page's summary box is cached, and the reset button is appended to the counters
// page.
void StatisticsView::buildForm()
{
    innerDialog->setObjectName(QStringLiteral("StatisticsViewClass"));
    innerDialog->setWindowTitle(tr("Statistics view"));
    auto *outer = new QVBoxLayout(innerDialog);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new QLabel(tr("Visible time frame:"), innerDialog));
    m_timeFrame = new QComboBox(innerDialog);
    m_timeFrame->setObjectName(QStringLiteral("timeFrame"));
    row->addWidget(m_timeFrame);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_exportButton = new QPushButton(tr("Export Data"), innerDialog);
    m_exportButton->setObjectName(QStringLiteral("exportStatsArchive"));
    row->addWidget(m_exportButton);
    outer->addLayout(row);

    m_boundNote = new QLabel(innerDialog);
    m_boundNote->setObjectName(QStringLiteral("boundNote"));
    m_boundNote->setWordWrap(true);
    m_boundNote->hide();
    outer->addWidget(m_boundNote);

    m_tabs = new QTabWidget(innerDialog);
    m_tabs->setObjectName(QStringLiteral("tabView"));
    m_tabs->setTabPosition(QTabWidget::South);
    // Value object names must be unique across all pages: setSummary and summaryText search the
    // whole inner dialog by name and take the first match.
    m_connectionsPage = buildPage(QStringLiteral("tabConnections"),
                                  QStringLiteral("connectionsResume"), tr("Dispatcher status"),
                                  {tr("Server boot time:"),
                                   QStringLiteral("serverBootTime"),
                                   tr("Last update:"),
                                   QStringLiteral("lastUpdate"),
                                   tr("Server version:"),
                                   QStringLiteral("serverVersion"),
                                   tr("Network protocol version:"),
                                   QStringLiteral("networkProtocolVersion"),
                                   tr("Clients connections:"),
                                   QStringLiteral("clientsConnections"),
                                   tr("Notificators connections:"),
                                   QStringLiteral("notificatorsConnections"),
                                   tr("Management connections:"),
                                   QStringLiteral("managementConnections"),
                                   tr("Http connections:"),
                                   QStringLiteral("httpConnections"),
                                   tr("Https connections:"),
                                   QStringLiteral("httpsConnections"),
                                   tr("Active http sessions:"),
                                   QStringLiteral("httpActiveSessions")});
    m_countersPage = buildPage(QStringLiteral("tabBytesCounters"), QStringLiteral("countersResume"),
                               tr("Dispatcher bytes counters"),
                               {tr("Clients total bytes in:"),
                                QStringLiteral("rcBytesIn"),
                                tr("Clients total bytes out:"),
                                QStringLiteral("rcBytesOut"),
                                tr("Management total bytes in:"),
                                QStringLiteral("manBytesIn"),
                                tr("Management total bytes out:"),
                                QStringLiteral("manBytesOut"),
                                tr("Notificators total bytes in:"),
                                QStringLiteral("notBytesIn"),
                                tr("Notificators total bytes out:"),
                                QStringLiteral("notBytesOut"),
                                tr("Web server total bytes in:"),
                                QStringLiteral("httpBytesIn"),
                                tr("Web server total bytes out:"),
                                QStringLiteral("httpBytesOut"),
                                tr("Total bytes in:"),
                                QStringLiteral("totalBytesIn"),
                                tr("Total bytes out:"),
                                QStringLiteral("totalBytesOut")});
    m_bandwidthPage =
        buildPage(QStringLiteral("tabBandwidth"), QStringLiteral("bandwidthResume"),
                  tr("Dispatcher bandwidth usage"),
                  {tr("Clients average Kb/s in:"),       QStringLiteral("rcKbsIn"),
                   tr("Clients average Kb/s out:"),      QStringLiteral("rcKbsOut"),
                   tr("Management average Kb/s in:"),    QStringLiteral("manKbsIn"),
                   tr("Management average Kb/s out:"),   QStringLiteral("manKbsOut"),
                   tr("Notificators average Kb/s in:"),  QStringLiteral("notKbsIn"),
                   tr("Notificators average Kb/s out:"), QStringLiteral("notKbsOut"),
                   tr("Web server average Kb/s in:"),    QStringLiteral("httpKbsIn"),
                   tr("Web server average Kb/s out:"),   QStringLiteral("httpKbsOut"),
                   tr("Total average Kb/s in:"),         QStringLiteral("totalKbsIn"),
                   tr("Total average Kb/s out:"),        QStringLiteral("totalKbsOut")});
    // buildPage creates exactly one QGroupBox per page, so findChild returns that box.
    m_connectionsBox = m_connectionsPage->findChild<QGroupBox *>();
    m_countersBox = m_countersPage->findChild<QGroupBox *>();
    m_bandwidthBox = m_bandwidthPage->findChild<QGroupBox *>();
    m_tabs->addTab(m_connectionsPage, tr("Connections"));
    m_tabs->addTab(m_countersPage, tr("Counters"));
    m_tabs->addTab(m_bandwidthPage, tr("Bandwidth"));
    m_tabs->setCurrentIndex(0);

    // Parented to the counters page, so the button is deleted with that page if the page is
    // removed; added after the box, it sits last in the page.
    m_resetButton = new QPushButton(tr("Reset Counters"), m_countersPage);
    m_resetButton->setObjectName(QStringLiteral("resetCounters"));
    m_countersPage->layout()->addWidget(m_resetButton);
    outer->addWidget(m_tabs);
    innerDialog->resize(506, 319);
}

// captionsAndNames alternates caption text and value object name, two pairs per grid row. Pair p
// goes to row p/2: its caption in column (p%2)*2 and its value in the next column. For example i =
// 6 gives pair 3, which is row 1 with the caption in column 2 and the value in column 3. A
// trailing odd element is ignored by the i + 1 < size test.
QWidget *StatisticsView::buildPage(const QString &name, const QString &boxName,
                                   const QString &boxTitle, const QStringList &captionsAndNames)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *box = new QGroupBox(boxTitle, page);
    box->setObjectName(boxName);
    auto *grid = new QGridLayout(box);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    for (int i = 0; i + 1 < captionsAndNames.size(); i += 2) {
        const int pair = i / 2;
        const int gridRow = pair / 2;
        const int column = (pair % 2) * 2;
        // Captions wrap where the screen is narrow.
        auto *caption = new QLabel(captionsAndNames.at(i), box);
        caption->setWordWrap(true);
        grid->addWidget(caption, gridRow, column);
        const QString valueName = captionsAndNames.at(i + 1);
        // Placeholders shown until the first updateStats; only the version label starts as "0.0".
        auto *value = new QLabel(valueName == QLatin1String("serverVersion") ? QStringLiteral("0.0")
                                                                             : QStringLiteral("0"),
                                 box);
        value->setObjectName(valueName);
        grid->addWidget(value, gridRow, column + 1);
    }
    layout->addWidget(box);
    return page;
}

// Alt plus the right button magnifies and Control plus the left button pans. The zoomer keeps its
// default bindings and is handed back through the out-parameter. All three tools are created on
// the graph's canvas.
void StatisticsView::addTimeTools(QwtPlot *graph, QwtPlotZoomer **zoomer)
{
    auto *magnifier = new QwtPlotMagnifier(graph->canvas());
    magnifier->setMouseButton(Qt::RightButton, Qt::AltModifier);
    *zoomer = new QwtPlotZoomer(graph->canvas(), true);
    auto *panner = new QwtPlotPanner(graph->canvas());
    panner->setMouseButton(Qt::LeftButton, Qt::ControlModifier);
}

// Called after each graph refresh. A zoomer at stack index 0 is not zoomed, and setZoomBase(false)
// takes the current axis scales as its base without a replot. A zoomed-in zoomer is left alone so
// the user's zoom holds.
void StatisticsView::rebaseZoom()
{
    // Unzoomed, the zoomer's base follows the moving time axis.
    for (QwtPlotZoomer *zoomer : {m_connectionsZoomer, m_bandwidthZoomer})
        if (zoomer && zoomer->zoomRectIndex() == 0)
            zoomer->setZoomBase(false);
}

int StatisticsView::timeFrameSeconds() const
{
    // An index of -1 (empty combo) or one past the table falls back to 0, the whole list.
    const int index = m_timeFrame->currentIndex();
    return index >= 0 && index < int(sizeof(kTimeFrames) / sizeof(kTimeFrames[0]))
               ? kTimeFrames[index]
               : 0;
}

void StatisticsView::setSummariesVisible(bool visible)
{
    // True does nothing, so boxes once hidden are never shown again by this method.
    if (visible)
        return;
    if (m_connectionsGraph)
        m_connectionsBox->hide();
    if (m_bytesGraph)
        m_countersBox->hide();
    if (m_bandwidthGraph)
        m_bandwidthBox->hide();
}

QString StatisticsView::summaryText(const QString &name) const
{
    // Empty when no label has that object name.
    const auto *label = innerDialog->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

void StatisticsView::setSummary(const char *name, const QString &text)
{
    // A name with no matching label is skipped without notice.
    if (auto *label = innerDialog->findChild<QLabel *>(QLatin1String(name)))
        label->setText(text);
}

void StatisticsView::updateStats(RConsoleStatisticsSample *sample)
{
    // A null sample changes nothing, not even the server fields.
    if (!sample)
        return;
    const RClientLib::RServerStatus *server = m_context.serverStatus;
    // The version fields come from the dispatcher status, not the sample, so they are written
    // whatever the sample holds.
    if (server) {
        setSummary("serverVersion", QString::fromUtf8(server->getReleaseVersion()) +
                                        QStringLiteral(" - Build ") +
                                        QString::fromUtf8(server->getReleaseBuild()));
        setSummary("networkProtocolVersion",
                   QString::number(server->getManagementProtocolVersion()));
    }
    // A sample time of 0 counts as no data. Every value is then read from a default-constructed
    // sample, and both time labels read "Unavailable".
    const bool known = sample->getSampleTime() != 0;
    const RConsoleStatisticsSample empty;
    const RConsoleStatisticsSample &s = known ? *sample : empty;
    if (known) {
        // The boot time needs both a timed sample and a server status.
        setSummary("serverBootTime",
                   server ? dateTimeText(server->getStartupTime()) : tr("Unavailable"));
        setSummary("lastUpdate", dateTimeText(s.getSampleTime()));
    } else {
        setSummary("serverBootTime", tr("Unavailable"));
        setSummary("lastUpdate", tr("Unavailable"));
    }
    setSummary("clientsConnections", QString::number(s.getConnectedNodes()));
    setSummary("notificatorsConnections", QString::number(s.getConnectedNotificators()));
    setSummary("managementConnections", QString::number(s.getConnectedManagements()));
    setSummary("httpConnections", QString::number(s.getActiveWebConnections()));
    setSummary("httpsConnections", QString::number(s.getActiveWebSSLConnections()));
    setSummary("httpActiveSessions", QString::number(s.getActiveWebSessions()));
    setSummary("rcBytesIn", QString::number(s.getNodesInBytes()));
    setSummary("rcBytesOut", QString::number(s.getNodesOutBytes()));
    setSummary("manBytesIn", QString::number(s.getManagementsInBytes()));
    setSummary("manBytesOut", QString::number(s.getManagementsOutBytes()));
    setSummary("notBytesIn", QString::number(s.getNotificatorsInBytes()));
    setSummary("notBytesOut", QString::number(s.getNotificatorsOutBytes()));
    setSummary("httpBytesIn", QString::number(s.getWebInBytes()));
    setSummary("httpBytesOut", QString::number(s.getWebOutBytes()));
    setSummary("totalBytesIn", QString::number(s.totalInBytes()));
    setSummary("totalBytesOut", QString::number(s.totalOutBytes()));
    setSummary("rcKbsIn", rateText(s.getNodesInKbs()));
    setSummary("rcKbsOut", rateText(s.getNodesOutKbs()));
    setSummary("manKbsIn", rateText(s.getManagementInKbs()));
    setSummary("manKbsOut", rateText(s.getManagementOutKbs()));
    setSummary("notKbsIn", rateText(s.getNotificatorsInKbs()));
    setSummary("notKbsOut", rateText(s.getNotificatorsOutKbs()));
    setSummary("httpKbsIn", rateText(s.getWebInKbs()));
    setSummary("httpKbsOut", rateText(s.getWebOutKbs()));
    setSummary("totalKbsIn", rateText(s.getTotalInKbs()));
    setSummary("totalKbsOut", rateText(s.getTotalOutKbs()));

    // The time graphs re-apply the frame so their axes follow the new sample. The bytes graph
    // shows only the last sample's bars, so it just rebuilds them.
    if (m_connectionsGraph)
        m_connectionsGraph->applyTimeFrame();
    if (m_bytesGraph)
        m_bytesGraph->updateBars();
    if (m_bandwidthGraph)
        m_bandwidthGraph->applyTimeFrame();
    // Runs after the graphs have moved their axes, so unzoomed zoomers take the new scales as
    // base.
    rebaseZoom();
}

void StatisticsView::reloadColors()
{
    const consolePreferences *preferences = m_context.preferences;
    // The lambda keeps the preferences pointer and reads a color on each call, falling back to the
    // defaults when there are no preferences.
    const GraphColors colors = [preferences](int index) {
        return preferences ? preferences->color(index) : consolePreferences::defaultColor(index);
    };
    if (m_connectionsGraph)
        m_connectionsGraph->reloadColors(colors);
    if (m_bandwidthGraph)
        m_bandwidthGraph->reloadColors(colors);
    if (m_bytesGraph)
        m_bytesGraph->reloadColors(colors);
}

void StatisticsView::resetTimeFrame()
{
    // Only the time-based graphs depend on the frame, so the bytes graph is not touched.
    if (m_connectionsGraph)
        m_connectionsGraph->applyTimeFrame();
    if (m_bandwidthGraph)
        m_bandwidthGraph->applyTimeFrame();
    rebaseZoom();
}

void StatisticsView::resetCounters()
{
    // The guard is built before the modal question and lives until the method returns.
    const ModalSendGuard guard(m_context.session);
    const int answer = QSkinnedMessageBox::question(
        this, RovaneTexts::title(), tr("Are you sure you want to reset the bytes counters ?"),
        QMessageBox::Yes | QMessageBox::No);
    DispatcherSession *session = m_context.session;
    // The request goes only on Yes and only with a session that is online; its payload is empty.
    if (answer == QMessageBox::Yes && session && session->isOnline())
        session->sendRequest(MessageCode::ResetStatsCounters, QByteArray());
}

// ---- exports --------------------------------------------------------------------

QString StatisticsView::exportFileName(const QString &key, const QString &filter,
                                       const QString &extension)
{
    const QString chosen = ReportFiles::askSaveFileName(this, key, filter);
    // Empty on cancel, so callers can test isEmpty; otherwise the extension is applied to the
    // chosen name.
    return chosen.isEmpty() ? QString() : ReportFiles::withExtension(chosen, extension);
}

void StatisticsView::actExportArchive()
{
    // The callback writes the archive of the held samples to the device ReportFiles opens and
    // returns whether writing succeeded.
    ReportFiles::exportTextFileOrWarn(
        this, QStringLiteral("ExportArchive"), tr("Rovane Archives (*.axl)"), QStringLiteral(".axl"),
        [this](QIODevice &device) {
            XmlTargetWriter writer(m_samples);
            return writeStatsArchive(writer, &device);
        });
}

void StatisticsView::actExportXls()
{
    ReportFiles::exportTextFileOrWarn(
        this, QStringLiteral("ExportExcel"), tr("Rovane Archives (*.xls)"), QStringLiteral(".xls"),
        [this](QIODevice &device) {
            QTextStream out(&device);
            // C locale keeps a '.' decimal point and no digit grouping whatever the user's locale,
            // so 2.5 is written as 2.5, not 2,5.
            out.setLocale(QLocale::c());
            // One title per column, in the same order as the cell calls below (32 of each). A new
            // column needs a title and a cell at the same position.
            static const char *const titles[] = {"Update Time",
                                                 "Connected clients",
                                                 "Connected controls",
                                                 "Connected Notificators",
                                                 "Active web sessions",
                                                 "Connected Http clients",
                                                 "Connected Https clients",
                                                 "Used clients",
                                                 "Paused clients",
                                                 "Idle clients",
                                                 "Unavailable clients",
                                                 "Registered clients",
                                                 "Control in bytes",
                                                 "Control out bytes",
                                                 "Client in bytes",
                                                 "Client out bytes",
                                                 "Notificators in bytes",
                                                 "Notificators out bytes",
                                                 "Web in bytes",
                                                 "Web out bytes",
                                                 "Total in bytes",
                                                 "Total out bytes",
                                                 "Total in Kb/s",
                                                 "Total out Kb/s",
                                                 "Control in Kb/s",
                                                 "Control out Kb/s",
                                                 "Clients in Kb/s",
                                                 "Clients out Kb/s",
                                                 "Notificators in Kb/s",
                                                 "Notificators out Kb/s",
                                                 "Web in Kb/s",
                                                 "Web out Kb/s"};
            // The file is an HTML table: one header row of titles, then one row per sample in list
            // order.
            out << "<HTML><BODY>"
                << "<TABLE>"
                << "<TR>";
            for (const char *title : titles)
                out << "<TD>" << title << "</TD>";
            out << "</TR>";
            for (const RConsoleStatisticsSample *s : *m_samples) {
                out << "<TR>";
                // The generic lambda wraps any value the stream can write in one cell.
                auto cell = [&out](const auto &value) { out << "<TD>" << value << "</TD>"; };
                // The sample time is written as a plain integer of seconds, not as formatted text.
                cell(qint64(s->getSampleTime()));
                cell(s->getConnectedNodes());
                cell(s->getConnectedManagements());
                cell(s->getConnectedNotificators());
                cell(s->getActiveWebSessions());
                cell(s->getActiveWebConnections());
                cell(s->getActiveWebSSLConnections());
                cell(s->getUsedNodes());
                cell(s->getPausedNodes());
                cell(s->getIdleNodes());
                cell(s->getUnavailableNodes());
                cell(s->registeredNodes());
                cell(s->getManagementsInBytes());
                cell(s->getManagementsOutBytes());
                cell(s->getNodesInBytes());
                cell(s->getNodesOutBytes());
                cell(s->getNotificatorsInBytes());
                cell(s->getNotificatorsOutBytes());
                cell(s->getWebInBytes());
                cell(s->getWebOutBytes());
                cell(s->totalInBytes());
                cell(s->totalOutBytes());
                cell(s->getTotalInKbs());
                cell(s->getTotalOutKbs());
                cell(s->getManagementInKbs());
                cell(s->getManagementOutKbs());
                cell(s->getNodesInKbs());
                cell(s->getNodesOutKbs());
                cell(s->getNotificatorsInKbs());
                cell(s->getNotificatorsOutKbs());
                cell(s->getWebInKbs());
                cell(s->getWebOutKbs());
                out << "</TR>";
            }
            out << "</TABLE></BODY></HTML>";
            out.flush();
            // The stream is flushed first so its status covers the last write.
            return out.status() == QTextStream::Ok;
        });
}

void StatisticsView::actExportPdf()
{
    // Unlike the other exports, the PDF is painted here directly, so cancelling the file dialog
    // simply returns.
    const QString name = exportFileName(QStringLiteral("ExportPdf"),
                                        tr("Acrobat Reader files (*.pdf)"), QStringLiteral(".pdf"));
    if (name.isEmpty())
        return;
    // Restored explicitly below, before any warning box is shown.
    WaitCursor cursor;
    // The printer writes over the file it finds, keeping its mode.
    RFramework::prepareOwnerOnly(name);
    // Screen resolution makes the page rect below come out in screen-like pixels.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(name);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    bool written = painter.begin(&printer);
    if (written) {
        // The paintable area in device pixels at the printer's resolution, taken from the origin
        // because painter coordinates start at the paintable area.
        const QRectF page(
            QPointF(0, 0),
            QSizeF(printer.pageLayout().paintRectPixels(printer.resolution()).size()));
        QwtPlotRenderer renderer;
        bool first = true;
        // One page per existing graph, in the order connections, bandwidth, bytes; newPage is
        // called only between graphs, so no page is left blank before the first.
        for (QwtPlot *graph :
             {static_cast<QwtPlot *>(m_connectionsGraph), static_cast<QwtPlot *>(m_bandwidthGraph),
              static_cast<QwtPlot *>(m_bytesGraph)}) {
            if (!graph)
                continue;
            if (!first)
                printer.newPage();
            renderer.render(graph, &painter, page);
            first = false;
        }
        // A failed end counts as a failed write, just like a failed begin.
        written = painter.end();
    }
    cursor.restore();
    // Any failure shows one warning naming the file.
    if (!written)
        QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Cannot write PDF file: %1").arg(name));
}
