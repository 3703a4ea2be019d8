#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

class JobViewHolder;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

// The strip above a queue view: the network flow switch, the filter
// buttons and choosers, the search field, the add-folder button, the
// Folders box and the queue counters. Its holder owns the filter logic.
class JobViewBar : public QWidget
{
    Q_OBJECT
public:
    // Status menu entries, in menu order.
    enum StatusEntry {
        OnQueue,
        Actions,
        InProgress,
        InProgressWarnings,
        InProgressErrors,
        Completed,
        CompletedWarnings,
        CompletedErrors,
        Paused,
        Locked,
        Archived,
        StatusEntryCount
    };
    static constexpr int CounterCount = 10;
    // The style of a filter button or box that filters something.
    static constexpr const char *FilteredStyle = "border: 1px solid red;";

    explicit JobViewBar(JobViewHolder *holder);

    // The ten counter pictures; loaded once by the console before any bar.
    static void loadJobStatusPixmaps();

    bool filtersHidden() const { return m_hidden; }
    QAction *statusEntry(int entry) const { return m_statusEntries[entry]; }
    QAction *statusResetEntry() const { return m_statusReset; }
    static int statusBits(int entry);

    QMenu *statusMenu() const { return m_statusMenu; }
    QMenu *engineMenu() const { return m_engineMenu; }
    QMenu *poolsMenu() const { return m_poolsMenu; }
    QMenu *excludedPoolsMenu() const { return m_excludedPoolsMenu; }
    QMenu *netMenu() const { return m_netMenu; }
    QAction *netEnabledEntry() const { return m_netEnabled; }
    QAction *netDisabledEntry() const { return m_netDisabled; }
    QPushButton *netButton() const { return m_netButton; }
    QPushButton *statusButton() const { return m_statusButton; }
    QPushButton *engineButton() const { return m_engineButton; }
    QPushButton *poolsButton() const { return m_poolsButton; }
    QPushButton *excludedPoolsButton() const { return m_excludedPoolsButton; }
    QPushButton *hideButton() const { return m_hideButton; }
    QPushButton *addFolderButton() const { return m_addFolderButton; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *clearButton() const { return m_clearButton; }
    QComboBox *ownerCombo() const { return m_ownerCombo; }
    QComboBox *projectCombo() const { return m_projectCombo; }
    QComboBox *departmentCombo() const { return m_departmentCombo; }
    QLineEdit *searchField() const { return m_searchField; }
    QCheckBox *foldersBox() const { return m_foldersBox; }
    QLabel *counterLabel(int index) const { return m_counts.value(index); }
    // Which of the three hide-button pictures shows: 0 hide, 1 show,
    // 2 show-filtered.
    int hideIconKind() const { return m_hideIconKind; }

public slots:
    void prepareEngineFilterMenu();
    void preparePoolFilterMenu();
    void prepareExcludedPoolFilterMenu();
    void usersChanged();
    void departmentsChanged();
    void groupsChanged();
    void updateCounters();
    void folderFilterChanged();
    void hideFiltersBarAction();
    void changeNetFilter(bool enabled);
    void netFilterChanged(QAction *action);
    void actionAddFolder();
    void setFiltersHidden(bool hidden);

private slots:
    // Counters wait for the end of the turn: the rows shown (which walks
    // the view's whole tree) after the rows shown changed, the status
    // counts of the queue after its jobs changed.
    void scheduleCounters();
    void scheduleStatusCounters();
    void refreshCounters();

private:
    QPushButton *filterButton(const QString &tip, QMenu *menu);
    void preparePoolsMenu(QMenu *menu, const QStringList &chosen);
    void refillCombo(QComboBox *combo, const QString &current, QStringList names, bool withNone);
    QList<QWidget *> filterWidgets() const;

    JobViewHolder *m_holder;
    bool m_hidden = false;
    int m_hideIconKind = 0;
    QIcon m_hideIcon;
    QIcon m_showIcon;
    QIcon m_showFilteredIcon;
    QIcon m_searchIcon;
    QIcon m_folderIcon;
    QIcon m_trashIcon;

    QPushButton *m_hideButton = nullptr;
    QLabel *m_netLabel = nullptr;
    QPushButton *m_netButton = nullptr;
    QMenu *m_netMenu = nullptr;
    QAction *m_netEnabled = nullptr;
    QAction *m_netDisabled = nullptr;
    QLabel *m_engineLabel = nullptr;
    QPushButton *m_engineButton = nullptr;
    QMenu *m_engineMenu = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_statusButton = nullptr;
    QMenu *m_statusMenu = nullptr;
    QAction *m_statusEntries[StatusEntryCount] = {};
    QAction *m_statusReset = nullptr;
    QLabel *m_poolsLabel = nullptr;
    QPushButton *m_poolsButton = nullptr;
    QMenu *m_poolsMenu = nullptr;
    QLabel *m_excludedPoolsLabel = nullptr;
    QPushButton *m_excludedPoolsButton = nullptr;
    QMenu *m_excludedPoolsMenu = nullptr;
    QLabel *m_ownerLabel = nullptr;
    QComboBox *m_ownerCombo = nullptr;
    QLabel *m_projectLabel = nullptr;
    QComboBox *m_projectCombo = nullptr;
    QLabel *m_departmentLabel = nullptr;
    QComboBox *m_departmentCombo = nullptr;
    QPushButton *m_addFolderButton = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QCheckBox *m_foldersBox = nullptr;
    QList<QLabel *> m_counterIcons;
    QList<QLabel *> m_counts;
    QTimer *m_recount = nullptr;
    bool m_countRows = false;
    int m_shownJobs = 0;
    int m_shownFolders = 0;
    void updateStatusCounters();
};
