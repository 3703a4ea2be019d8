#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class HostViewHolder;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

// The strip above a nodes view: the network flow switch, the view mode,
// the platform, status and pools filters and the instance counters. Its
// holder turns the filter menus' choices into the view's filters.
class HostViewBar : public QWidget
{
    Q_OBJECT
public:
    // Status and platform menu entries, in menu order.
    static constexpr int StatusEntryCount = 8;
    static constexpr int PlatformEntryCount = 3;
    enum Counter { Shown, Paused, Busy, Idle, Offline, Total, CounterCount };
    static constexpr const char *FilteredStyle = "border: 1px solid red;";

    explicit HostViewBar(HostViewHolder *holder);

    // The six counter pictures; loaded once by the console before any bar.
    static void loadIcons();

    // The bits a status or platform entry stands for, and the bit by which
    // a mask ticks it.
    static int statusBits(int entry);
    static int statusTestBit(int entry);
    static int platformBits(int entry);

    QAction *statusEntry(int entry) const { return m_statusEntries.value(entry); }
    QAction *statusResetEntry() const { return m_statusReset; }
    QAction *platformEntry(int entry) const { return m_platformEntries.value(entry); }
    QAction *platformResetEntry() const { return m_platformReset; }
    QMenu *statusMenu() const { return m_statusMenu; }
    QMenu *platformMenu() const { return m_platformMenu; }
    QMenu *poolsMenu() const { return m_poolsMenu; }
    QMenu *excludedPoolsMenu() const { return m_excludedPoolsMenu; }
    QMenu *netMenu() const { return m_netMenu; }
    QAction *netEnabledEntry() const { return m_netEnabled; }
    QAction *netDisabledEntry() const { return m_netDisabled; }
    QPushButton *netButton() const { return m_netButton; }
    QPushButton *statusButton() const { return m_statusButton; }
    QPushButton *platformButton() const { return m_platformButton; }
    QPushButton *poolsButton() const { return m_poolsButton; }
    QPushButton *excludedPoolsButton() const { return m_excludedPoolsButton; }
    QPushButton *hideButton() const { return m_hideButton; }
    QComboBox *modeCombo() const { return m_modeCombo; }
    QLabel *counterLabel(int counter) const { return m_counts.value(counter); }
    bool filtersHidden() const { return m_hidden; }
    // Which hide-button picture shows: 0 hide, 1 show, 2 show-filtered.
    int hideIconKind() const { return m_hideIconKind; }
    // The counters as one line of text, counted afresh.
    QString countersText() const;

signals:
    // The user switched the nodes network flow: the console changes its
    // data-flow mask and tells the dispatcher.
    void hostsNetFilterRequested(bool enable);
    // The flow was switched on: the whole node list is to be downloaded again.
    void hostsResyncRequested();

public slots:
    void changeNetFilter(bool on);
    void netFilterChanged(QAction *action);
    void setFiltersHidden(bool hidden);

private slots:
    void preparePoolFilterMenu();
    void prepareExcludedPoolFilterMenu();
    void updateCounters();
    // One count per pass of the event loop, however many changes came.
    void scheduleCounters();
    void hideFiltersBarAction();

private:
    QPushButton *filterButton(const QString &text, const QString &tip, QMenu *menu);
    QWidget *box(const QList<QWidget *> &widgets);
    void preparePoolsMenu(QMenu *menu, const QStringList &chosen);
    void counts(int values[CounterCount]) const;
    bool somethingFiltered() const;

    HostViewHolder *m_holder;
    bool m_hidden = false;
    int m_hideIconKind = 0;
    QIcon m_hideIcon, m_showIcon, m_showFilteredIcon;

    QPushButton *m_hideButton = nullptr;
    QLabel *m_netLabel = nullptr;
    QPushButton *m_netButton = nullptr;
    QMenu *m_netMenu = nullptr;
    QAction *m_netEnabled = nullptr;
    QAction *m_netDisabled = nullptr;
    QLabel *m_modeLabel = nullptr;
    QComboBox *m_modeCombo = nullptr;
    QLabel *m_platformLabel = nullptr, *m_statusLabel = nullptr, *m_poolsLabel = nullptr,
           *m_excludedPoolsLabel = nullptr;
    QPushButton *m_platformButton = nullptr, *m_statusButton = nullptr, *m_poolsButton = nullptr,
                *m_excludedPoolsButton = nullptr;
    QMenu *m_platformMenu = nullptr, *m_statusMenu = nullptr, *m_poolsMenu = nullptr,
          *m_excludedPoolsMenu = nullptr;
    QList<QAction *> m_statusEntries;
    QList<QAction *> m_platformEntries;
    QAction *m_statusReset = nullptr;
    QAction *m_platformReset = nullptr;
    // The boxes hidden with the filters: flow, mode, platform, status, pools.
    QList<QWidget *> m_filterBoxes;
    QList<QLabel *> m_counts;
    bool m_countersPending = false;
};
