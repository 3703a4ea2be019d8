#include "LogViewBar.h"

#include "LogViewLinks.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>
#include <layouts/QFlowLayout.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

QHBoxLayout *pair(QWidget *first, QWidget *second)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    return layout;
}

} // namespace

LogViewBar::LogViewBar(LogViewLinks *links, QWidget *holder) : QWidget(holder), m_links(links)
{
    m_hideIcon.addFile(QStringLiteral(":/Wins/Resources/wins/hidefilters_rev.png"), QSize(11, 11));
    m_showIcon.addFile(QStringLiteral(":/Wins/Resources/wins/showfilters.png"), QSize(11, 11));
    m_showFilteredIcon.addFile(QStringLiteral(":/Wins/Resources/wins/showfilters_filtered.png"),
                               QSize(11, 11));

    auto *layout = new QFlowLayout(-1, -1, -1);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_hideButton = new QPushButton(m_hideIcon, QString(), this);
    m_hideButton->setStyleSheet(QStringLiteral("background:transparent;border: none;"));
    m_hideButton->setMinimumSize(11, 11);
    m_hideButton->setMaximumSize(11, 11);
    m_hideButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(m_hideButton);

    auto *flowMenu = new QMenu(this);
    m_enabled = flowMenu->addAction(tr("Enabled"));
    m_disabled = flowMenu->addAction(tr("Disabled"));
    m_enabled->setCheckable(true);
    m_disabled->setCheckable(true);
    m_netFlowButton = new QPushButton(tr("Enabled"), this);
    m_netFlowButton->setObjectName(tr("FilteringPushButton"));
    m_netFlowButton->setToolTip(
        tr("Enables/disables notifications for the logs views from the Dispatcher"));
    m_netFlowButton->setMenu(flowMenu);
    layout->addItem(pair(new QLabel(tr("Network flow:"), this), m_netFlowButton));

    m_sourceMenu = new QMenu(this);
    for (const char *name :
         {QT_TR_NOOP("System"), QT_TR_NOOP("User"), QT_TR_NOOP("Success"), QT_TR_NOOP("Failure")}) {
        QAction *action = m_sourceMenu->addAction(tr(name));
        action->setCheckable(true);
        action->setChecked(true);
        m_sources << action;
    }
    m_sourceMenu->addSeparator();
    m_resetSource = m_sourceMenu->addAction(tr("Reset filter"));
    m_sourceLabel = new QLabel(tr("Source:"), this);
    m_sourceButton = new QPushButton(QStringLiteral("Not filtered"), this);
    m_sourceButton->setObjectName(tr("FilteringPushButton"));
    m_sourceButton->setToolTip(tr("Filters the list showing logs from a specific source"));
    m_sourceButton->setMenu(m_sourceMenu);
    layout->addItem(pair(m_sourceLabel, m_sourceButton));

    auto filterPair = [this, layout](const QString &caption, QLineEdit *edit) {
        auto *label = new QLabel(caption, this);
        m_filterLabels << label;
        layout->addItem(pair(label, edit));
    };
    m_jobEdit = textFilter(50);
    filterPair(tr("Job ID:"), m_jobEdit);
    m_chunkEdit = textFilter(50);
    filterPair(tr("Chunk ID:"), m_chunkEdit);
    m_userEdit = textFilter();
    filterPair(tr("User:"), m_userEdit);
    m_ipEdit = textFilter();
    filterPair(tr("IP:"), m_ipEdit);
    m_hostEdit = textFilter();
    filterPair(tr("Hostname:"), m_hostEdit);

    m_clearButton = new QPushButton(tr("Clear log"), this);
    m_exportButton = new QPushButton(tr("Export log"), this);
    auto *exportMenu = new QMenu(this);
    m_exportTxt = exportMenu->addAction(tr("Textual (.txt)"));
    m_exportXml = exportMenu->addAction(tr("XML (.xml)"));
    m_exportButton->setMenu(exportMenu);
    layout->addItem(pair(m_clearButton, m_exportButton));
    setLayout(layout);

    connect(flowMenu, &QMenu::triggered, this, &LogViewBar::netFilterChanged);
    connect(m_hideButton, &QPushButton::clicked, this, &LogViewBar::hideFiltersBarAction);
}

QLineEdit *LogViewBar::textFilter(int fixedWidth)
{
    auto *edit = new QLineEdit(this);
    if (fixedWidth > 0) {
        edit->setFixedWidth(fixedWidth);
        edit->setMaximumWidth(fixedWidth);
    }
    return edit;
}

void LogViewBar::setClearAllowed(bool allowed)
{
    m_clearAllowed = allowed;
    m_clearButton->setEnabled(allowed && m_flowEnabled);
}

void LogViewBar::changeNetFilter(bool enabled)
{
    m_flowEnabled = enabled;
    m_enabled->setChecked(enabled);
    m_disabled->setChecked(!enabled);
    m_netFlowButton->setText(enabled ? tr("Enabled") : tr("Disabled"));
    m_netFlowButton->setStyleSheet(enabled ? QString() : QLatin1String(LogViewBar::FilteredStyle));
    m_sourceLabel->setEnabled(enabled);
    m_sourceButton->setEnabled(enabled);
    // Turning the flow on gives no right to clear the dispatcher's log.
    m_clearButton->setEnabled(enabled && m_clearAllowed);
    m_exportButton->setEnabled(enabled);
    for (QLabel *label : qAsConst(m_filterLabels))
        label->setEnabled(enabled);
    for (QLineEdit *edit : {m_jobEdit, m_chunkEdit, m_userEdit, m_ipEdit, m_hostEdit})
        edit->setEnabled(enabled);
    emit listEnabledChanged(enabled);
}

void LogViewBar::netFilterChanged(QAction *action)
{
    const bool enable = action == m_enabled;
    if (enable) {
        const int answer = QSkinnedMessageBox::question(
            this, RovaneTexts::title(),
            tr("Enabling the network flow will require a full resync of the view. Do you want to "
               "continue ?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            // The menu checked the entry; the flow has not changed.
            changeNetFilter(m_flowEnabled);
            return;
        }
    }
    if (m_links)
        m_links->changeLogsNetFilter(enable);
    changeNetFilter(enable);
    if (enable && m_links)
        m_links->resyncLogs();
}

void LogViewBar::hideFiltersBarAction()
{
    setFiltersHidden(!m_filtersHidden);
}

bool LogViewBar::anythingFiltered() const
{
    if (m_disabled->isChecked())
        return true;
    for (const QAction *source : m_sources)
        if (!source->isChecked())
            return true;
    return false;
}

void LogViewBar::setFiltersHidden(bool hidden)
{
    m_filtersHidden = hidden;
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_hideButton && child->isWidgetType() && !qobject_cast<QMenu *>(child))
            child->setVisible(!hidden);
    if (!hidden)
        m_hideButton->setIcon(m_hideIcon);
    else
        m_hideButton->setIcon(anythingFiltered() ? m_showFilteredIcon : m_showIcon);
}
