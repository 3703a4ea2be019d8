#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class LogViewLinks;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The filter bar above a log view: the network-flow switch, the source
// (type) filter, the job, chunk, user, address and host filters, the
// clearing of the dispatcher's log and the exports. The holder turns the
// choices into the view's filters; the bar keeps the flow switch and the
// hiding of its own widgets.
class LogViewBar : public QWidget
{
    Q_OBJECT

public:
    enum Source { System, User, Success, Failure, SourceCount };
    // The border of a filter that filters something.
    static constexpr const char *FilteredStyle = "border: 1px solid red;";

    LogViewBar(LogViewLinks *links, QWidget *holder);

    QPushButton *hideButton() const { return m_hideButton; }
    QPushButton *netFlowButton() const { return m_netFlowButton; }
    QAction *enabledAction() const { return m_enabled; }
    QAction *disabledAction() const { return m_disabled; }
    QPushButton *sourceButton() const { return m_sourceButton; }
    QMenu *sourceMenu() const { return m_sourceMenu; }
    QAction *sourceAction(int source) const { return m_sources.value(source); }
    QAction *resetSourceAction() const { return m_resetSource; }
    QLineEdit *jobEdit() const { return m_jobEdit; }
    QLineEdit *chunkEdit() const { return m_chunkEdit; }
    QLineEdit *userEdit() const { return m_userEdit; }
    QLineEdit *ipEdit() const { return m_ipEdit; }
    QLineEdit *hostEdit() const { return m_hostEdit; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QAction *exportTxtAction() const { return m_exportTxt; }
    QAction *exportXmlAction() const { return m_exportXml; }
    bool filtersHidden() const { return m_filtersHidden; }
    bool netFlowShown() const { return m_flowEnabled; }

    // Whether the user may clear the dispatcher's log; "Clear log" is only
    // ever enabled with that right and the flow on.
    void setClearAllowed(bool allowed);

public slots:
    void changeNetFilter(bool enabled);
    void netFilterChanged(QAction *action);
    void setFiltersHidden(bool hidden);

signals:
    // The list below the bar follows the flow: usable only while it is on.
    void listEnabledChanged(bool enabled);

private slots:
    void hideFiltersBarAction();

private:
    QLineEdit *textFilter(int fixedWidth = 0);
    bool anythingFiltered() const;

    LogViewLinks *m_links;
    bool m_filtersHidden = false;
    bool m_flowEnabled = true;
    bool m_clearAllowed = false;
    QIcon m_hideIcon;
    QIcon m_showIcon;
    QIcon m_showFilteredIcon;
    QPushButton *m_hideButton = nullptr;
    QPushButton *m_netFlowButton = nullptr;
    QAction *m_enabled = nullptr;
    QAction *m_disabled = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QPushButton *m_sourceButton = nullptr;
    QMenu *m_sourceMenu = nullptr;
    QList<QAction *> m_sources;
    QAction *m_resetSource = nullptr;
    QList<QLabel *> m_filterLabels;
    QLineEdit *m_jobEdit = nullptr;
    QLineEdit *m_chunkEdit = nullptr;
    QLineEdit *m_userEdit = nullptr;
    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_hostEdit = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QAction *m_exportTxt = nullptr;
    QAction *m_exportXml = nullptr;
};
