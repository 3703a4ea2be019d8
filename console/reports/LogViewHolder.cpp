/*
 * Turns the filter bar's choices into filters on the log view's proxy, runs the clear and export
 * commands and moves the view's filters, columns, header state and bar visibility to and from a
 * string map. The constructor stacks bar, view and lock widget and ties the bar's flow switch to
 * the view's enabled state. setUserRights then chooses between the list and the lock, and runs
 * again whenever the session reports new rights. Text filters pass through applyTextFilter, which
 * marks the bar item and calls the proxy setter given as a member pointer, so restoreState can
 * reuse it through a table.
 */
#include "LogViewHolder.h"

#include "LogView.h"
#include "LogViewBar.h"
#include "LogViewLinks.h"
#include "ReportFiles.h"
#include "dlog.h"
#include "logsBaseModel.h"
#include "logsProxyModel.h"

#include <DenyViewWidget.h>
#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>
#include <core/DispatcherSession.h>
#include <core/EpochTime.h>
#include <layouts/HeaderManager.h>
#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace {

// Mask with all four source bits, 1|2|4|8 = 15.
constexpr int AllSources = LogViewBar::AllSources;

QString timeText(const dlog &entry)
{
    // Both exports write the time through this, so text and XML show the same short form.
    return EpochTime::shortText(entry.getTime());
}

} // namespace

LogViewHolder::LogViewHolder(const ReportsContext &context, int viewId, QWidget *parent)
    : QWidget(parent), m_session(context.session)
{
    auto *layout = new FilterBarLayout(this);
    m_bar = new LogViewBar(context.links, this);
    m_view = new LogView(context, viewId, this);
    m_deny = new DenyViewWidget(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_view);
    layout->addWidget(m_deny);

    // While the flow is off the list is disabled rather than hidden.
    connect(m_bar, &FilterBar::flowChanged, m_view, &QWidget::setEnabled);

    // Starts the bar at the flow state the console already has, since another view may have
    // changed it.
    if (context.links)
        m_bar->changeNetFilter(context.links->logsFlowEnabled());
    if (m_session)
        connect(m_session, &DispatcherSession::rightsChanged, this, &LogViewHolder::setUserRights);
    // Without a session the rights are 0, and nothing calls this again later.
    setUserRights(m_session ? m_session->rights() : 0);
}

void LogViewHolder::setUserRights(unsigned long long rights)
{
    // Only the right itself clears the dispatcher's log, not all rights.
    m_bar->setClearAllowed((rights & RClientLib::Rights::ClearDispatcherLogs) != 0);
    // The bar and list show exactly when the lock widget hides.
    const bool allowed = RClientLib::Rights::allows(rights, RClientLib::Rights::ReceiveLogs);
    m_bar->setVisible(allowed);
    m_view->setVisible(allowed);
    m_deny->setVisible(!allowed);
}

// ---- filters --------------------------------------------------------------------

void LogViewHolder::updateSourceButton(int mask)
{
    // The source button counts as filtering when any of the four bits is off: mask 5 (System and
    // Success) gives 5 & 15 = 5, not 15, so it is marked; bits above the four are ignored.
    m_bar->setFiltered(LogViewBar::Item::SourceFilter, (mask & AllSources) != AllSources);
}

void LogViewHolder::statusFilterChanged(int mask)
{
    updateSourceButton(mask);
    m_view->proxy()->setStatusFilter(mask);
}

void LogViewHolder::applyTextFilter(LogViewBar::Item filter, void (logsProxyModel::*setFilter)(const QString &),
                                    const QString &text)
{
    // A filtering edit is marked, so a hidden row is never a mystery.
    m_bar->setFiltered(filter, !text.isEmpty());
    (m_view->proxy()->*setFilter)(text);
}

void LogViewHolder::jobFilterChanged(const QString &text)
{
    applyTextFilter(LogViewBar::Item::JobFilter, &logsProxyModel::setJobFilter, text);
}

void LogViewHolder::chunkFilterChanged(const QString &text)
{
    applyTextFilter(LogViewBar::Item::ChunkFilter, &logsProxyModel::setChunkFilter, text);
}

void LogViewHolder::userFilterChanged(const QString &text)
{
    applyTextFilter(LogViewBar::Item::UserFilter, &logsProxyModel::setUserFilter, text);
}

void LogViewHolder::ipFilterChanged(const QString &text)
{
    applyTextFilter(LogViewBar::Item::IpFilter, &logsProxyModel::setIpFilter, text);
}

void LogViewHolder::hostFilterChanged(const QString &text)
{
    applyTextFilter(LogViewBar::Item::HostFilter, &logsProxyModel::setHostFilter, text);
}

// ---- dispatcher's log -----------------------------------------------------------

void LogViewHolder::clearLog()
{
    const int answer = QSkinnedMessageBox::warning(
        this, RovaneTexts::title(),
        tr("Logs entries will be removed persistently from the Dispatcher.\nAre you sure you want "
           "to clear the log ?"),
        QMessageBox::Yes | QMessageBox::No);
    // Any answer but Yes, including closing the box, leaves the log alone.
    if (answer != QMessageBox::Yes)
        return;
    // The rows go when the dispatcher says the log was cleared.
    if (m_session)
        m_session->sendRequest(MessageCode::ClearLogs, QByteArray());
}

// ---- exports --------------------------------------------------------------------

void LogViewHolder::reportExportFailure(int result, const QString &name, const QString &error)
{
    // Only a file that could not be opened gets the short message without name or reason; any
    // other failure shows both.
    if (result == int(ReportFiles::WriteResult::NotOpened))
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Cannot open file for writing!"));
    else
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Cannot write file %1:\n%2.").arg(name, error));
}

void LogViewHolder::actionExportTxt()
{
    const logsBaseModel *model = m_view->baseModel();
    // Both exports share one remembered folder.
    const ReportFiles::Export done = ReportFiles::exportTextFile(
        this, QStringLiteral("ExportTxt"), tr("Text files (*.txt)"), QStringLiteral(".txt"),
        ReportFiles::AddExtension::ToABareName,
        [model](QIODevice &device) {
            // The whole log in arrival order, whatever the view filters.
            QTextStream out(&device);
            // Each entry becomes one line: time, host, then the address in parentheses, user and
            // description, separated by spaces.
            for (const dlog *entry : model->logs())
                out << timeText(*entry) << ' ' << QString::fromUtf8(entry->getSourceHost()) << '('
                    << QString::fromUtf8(entry->getSourceIp()) << ')' << ' '
                    << QString::fromUtf8(entry->getUser()) << ' '
                    << QString::fromUtf8(entry->getDescription()) << '\n';
            out.flush();
            // A stream error turns into a false result, which the file writer reports as not
            // written and discards.
            return out.status() == QTextStream::Ok;
        });
    if (done.failed())
        reportExportFailure(int(done.result), done.name, done.error);
}

void LogViewHolder::actionExportXml()
{
    const logsBaseModel *model = m_view->baseModel();
    // Both exports share one remembered folder.
    const ReportFiles::Export done = ReportFiles::exportTextFile(
        this, QStringLiteral("ExportTxt"), tr("XML files (*.xml)"), QStringLiteral(".xml"),
        ReportFiles::AddExtension::ToABareName,
        [model](QIODevice &device) {
            QXmlStreamWriter writer(&device);
            // Indents the nested elements so the file reads one element per line.
            writer.setAutoFormatting(true);
            writer.writeStartDocument();
            // One root around the entries keeps the file well-formed.
            writer.writeStartElement(QStringLiteral("logs"));
            for (const dlog *entry : model->logs()) {
                writer.writeStartElement(QStringLiteral("log"));
                writer.writeTextElement(QStringLiteral("time"), timeText(*entry));
                writer.writeTextElement(QStringLiteral("host"),
                                        QString::fromUtf8(entry->getSourceHost()));
                writer.writeTextElement(QStringLiteral("ip"),
                                        QString::fromUtf8(entry->getSourceIp()));
                writer.writeTextElement(QStringLiteral("user"),
                                        QString::fromUtf8(entry->getUser()));
                writer.writeTextElement(QStringLiteral("content"),
                                        QString::fromUtf8(entry->getDescription()));
                writer.writeEndElement();
            }
            writer.writeEndElement();
            writer.writeEndDocument();
            // False on a device write error, so the writer reports the file as not written.
            return !writer.hasError();
        });
    if (done.failed())
        reportExportFailure(int(done.result), done.name, done.error);
}

// ---- state ----------------------------------------------------------------------

void LogViewHolder::saveState(QMap<QString, QString> *status) const
{
    if (!status)
        return;
    const logsProxyModel *proxy = m_view->proxy();
    // The source mask is stored as a decimal number, e.g. 15 for all sources.
    status->insert(QStringLiteral("statusFilter"), QString::number(proxy->getStatusFilter()));
    status->insert(QStringLiteral("jobFilter"), proxy->getJobFilter());
    status->insert(QStringLiteral("chunkFilter"), proxy->getChunkFilter());
    status->insert(QStringLiteral("userFilter"), proxy->getUserFilter());
    status->insert(QStringLiteral("hostFilter"), proxy->getHostFilter());
    status->insert(QStringLiteral("ipFilter"), proxy->getIpFilter());
    status->insert(QStringLiteral("headers"),
                   HeaderManager::columnsToXml(m_view->configuredColumns()));
    // The header's own state (order, widths, sort indicator) travels as Base64 so it fits the
    // string map.
    status->insert(QStringLiteral("headersStatus"),
                   QString::fromLatin1(m_view->header()->saveState().toBase64()));
    status->insert(QStringLiteral("filtersHidden"),
                   m_bar->filtersHidden() ? QStringLiteral("1") : QStringLiteral("0"));
}

void LogViewHolder::restoreState(QMap<QString, QString> *status)
{
    if (!status)
        return;
    const QString statusText = status->value(QStringLiteral("statusFilter"));
    // A missing or empty key means all sources; text that is not a number gives toInt's 0, a mask
    // with every source off.
    const int mask = statusText.isEmpty() ? AllSources : statusText.toInt();
    // The bar gets the mask here; the proxy only gets it further down, after the columns.
    m_bar->setMask(LogViewBar::Item::SourceFilter, mask);
    updateSourceButton(mask);

    logsProxyModel *proxy = m_view->proxy();
    struct TextFilter
    {
        const char *key;
        LogViewBar::Item filter;
        void (logsProxyModel::*apply)(const QString &);
    };
    const TextFilter filters[] = {
        {"jobFilter", LogViewBar::Item::JobFilter, &logsProxyModel::setJobFilter},
        {"chunkFilter", LogViewBar::Item::ChunkFilter, &logsProxyModel::setChunkFilter},
        {"userFilter", LogViewBar::Item::UserFilter, &logsProxyModel::setUserFilter},
        {"hostFilter", LogViewBar::Item::HostFilter, &logsProxyModel::setHostFilter},
        {"ipFilter", LogViewBar::Item::IpFilter, &logsProxyModel::setIpFilter},
    };
    for (const TextFilter &filter : filters) {
        // A missing key reads as empty, which clears that filter and its mark.
        const QString text = status->value(QLatin1String(filter.key));
        m_bar->setFilterText(filter.filter, text);
        applyTextFilter(filter.filter, filter.apply, text);
    }

    HeaderColumnList columns;
    // The stored XML is read against the view's default columns.
    HeaderManager::columnsFromXml(columns, m_view->defaultColumns(),
                                  status->value(QStringLiteral("headers")));
    m_view->setConfiguredColumns(columns);
    clearHeaderColumns(columns);
    proxy->setStatusFilter(mask);

    const QString headerState = status->value(QStringLiteral("headersStatus"));
    // Without stored state the list gets the default sort; a state that fails to restore leaves
    // the header as it was and skips the icon fix.
    if (headerState.isEmpty())
        m_view->sortByColumn(LogView::DefaultSortColumn, LogView::DefaultSortOrder);
    else if (m_view->header()->restoreState(QByteArray::fromBase64(headerState.toLatin1())))
        m_view->fixStatusIconColumn();
    // Filters stay shown unless the stored value is a nonzero number.
    m_bar->setFiltersHidden(
        status->value(QStringLiteral("filtersHidden"), QStringLiteral("0")).toInt() != 0);
}
