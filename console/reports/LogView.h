#pragma once

#include <core/HeaderColumn.h>

#include <DeferredLayoutTreeView.h>

#include "ReportsContext.h"

class QAction;
class QMenu;
class QSignalMapper;
class dlog;
class logsBaseModel;
class logsProxyModel;

// The list of a log view: the console's event log through a proxy of its
// own, with its own columns, sort order and filters, and a context menu
// that selects an entry's job, instance or chunk elsewhere, opens its
// details and runs user scripts with the view as their context.
class LogView : public DeferredLayoutTreeView
{
    Q_OBJECT

public:
    // Newest first, by the event time column.
    static constexpr int DefaultSortColumn = 1;
    static constexpr Qt::SortOrder DefaultSortOrder = Qt::DescendingOrder;

    // Uses the context's session, event log model and links; viewId is the
    // id of the view's workspace item.
    LogView(const ReportsContext &context, int viewId, QWidget *parent = nullptr);
    ~LogView() override;

    logsProxyModel *proxy() const { return m_proxy; }
    logsBaseModel *baseModel() const { return m_model; }
    HeaderColumnList &configuredColumns() { return m_columns; }
    const HeaderColumnList &defaultColumns() const { return m_defaults; }
    // The entry of the first selected row, or null.
    dlog *selectedLog() const;
    QMenu *contextMenu() const { return m_menu; }
    QMenu *jobViewsMenu() const { return m_jobViewsMenu; }
    QMenu *instanceViewsMenu() const { return m_instanceViewsMenu; }
    QMenu *scriptsMenu() const { return m_scriptsMenu; }
    QAction *selectChunkAction() const { return m_selectChunk; }
    QAction *openChunkLogAction() const { return m_openChunkLog; }
    QAction *detailsAction() const { return m_details; }

    // Widths of the configured columns; the status icon column stays 25
    // pixels wide and fixed.
    void applyColumnSizes();
    // The status icon column alone, after a stored header state came back.
    void fixStatusIconColumn();
    // Replaces the configured columns, announcing the change to the proxy.
    void setConfiguredColumns(const HeaderColumnList &columns);
    // The settings group under which the column editor stores the columns.
    static QString headersSettingsGroup(int viewId);

public slots:
    // Fills the menus for the first selected row; false without one.
    bool prepareContextMenu();
    void actionLogDetails();
    void actionSelectChunk();
    void actionSelectChunkAndOpenLog();
    void selectJobMappings(const QString &viewId);
    void selectInstanceMappings(const QString &viewId);
    void onScriptAction(QObject *script);
    void headersContextMenu(const QPoint &position);
    void contextMenuCustomize();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildContextMenu();
    void selectChunk(bool openLog);
    // While the time column keeps its first width, widens it to a whole
    // time in the view's font: a skin's font may be wider than the default
    // width allows.
    void fitTimeColumn();

    logsBaseModel *m_model;
    int m_viewId;
    DispatcherSession *m_session;
    LogViewLinks *m_links;
    JobWindowFactories m_jobWindows;
    HeaderColumnList m_defaults;
    HeaderColumnList m_columns;
    logsProxyModel *m_proxy = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_jobViewsMenu = nullptr;
    QMenu *m_instanceViewsMenu = nullptr;
    QMenu *m_scriptsMenu = nullptr;
    QAction *m_selectChunk = nullptr;
    QAction *m_openChunkLog = nullptr;
    QAction *m_details = nullptr;
    QSignalMapper *m_jobViewsMapper = nullptr;
    QSignalMapper *m_instanceViewsMapper = nullptr;
    QSignalMapper *m_scriptsMapper = nullptr;
    // The width fitTimeColumn gave the time column last, or 0.
    int m_fittedTimeWidth = 0;
};
