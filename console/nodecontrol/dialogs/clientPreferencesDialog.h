#pragma once

#include <nodecontrol/nodeSettingsRecord.h>
#include <widgets/PageIconLoader.h>
#include <widgets/QSkinnedDialog.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTreeWidget;
class QWidget;

// What the dialog needs to know of the farm, handed over as plain data.
struct nodeSettingsRepository
{
    int id = 0;
    QString name;
};

struct nodeSettingsTemplate
{
    int id = 0;
    QString name;
    // The node-side variables of the template for the node's platform.
    QStringList variables;
};

// Shows and edits one render node's settings record over eight pages. It
// sends nothing: the caller takes the record back with getPreferences().
// What this console cannot show (variables of templates it lacks,
// repositories it does not list, fields of a newer node) goes back as it came.
class clientPreferencesDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // pageIcon is asked for "clientprefs/behaviours_48.png" and its siblings.
    clientPreferencesDialog(int platform, const QList<nodeSettingsRepository> &repositories,
                            const QList<nodeSettingsTemplate> &templates,
                            const PageIconLoader &pageIcon = {}, QWidget *parent = nullptr);
    ~clientPreferencesDialog() override;

    bool setPreferences(const QByteArray &bytes);
    QByteArray getPreferences();
    QString getRulesSummary();
    void setCloseOnly();

    // Test and screenshot access to the controls by their record name.
    QWidget *control(nodeSettingsRecord::Field field) const { return m_controls.value(int(field)); }
    QTreeWidget *templatesTree() const { return m_templatesTree; }
    QListWidget *pathsList() const { return m_pathsList; }
    QListWidget *pageList() const { return m_pageList; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

private slots:
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);
    void updateOptions();
    void changeProcessesLogPath();
    void changeActivityLogPath();

private:
    QWidget *buildPage(int index);
    QWidget *lineEdit(nodeSettingsRecord::Field field, int low, int high, int maxWidth = 0);
    QCheckBox *checkBox(nodeSettingsRecord::Field field, const QString &text);
    QComboBox *comboBox(nodeSettingsRecord::Field field, const QStringList &items);
    QTreeWidget *listTree(const QStringList &columns);
    void fillLists();
    // Add, edit and remove (and move, for rules) buttons under a list; the
    // edits go through the editors of one entry.
    QWidget *listButtons(QTreeWidget *tree, int list, bool movable);
    void addEntry(int list);
    void editEntry(int list, int row);
    void removeEntry(int list, int row);
    void moveEntry(int list, int row, int by);
    void fillRepositories();
    void fillTemplates();
    void collectTemplateVariables();
    void pickFolder(QLineEdit *field);

    int m_platform;
    QList<nodeSettingsRepository> m_repositories;
    QList<nodeSettingsTemplate> m_templates;
    nodeSettingsRecord m_record;
    QString m_repositoryIds;
    QList<nodeSettingsRecord::TemplateVariable> m_templateVariables;
    QHash<int, QWidget *> m_controls;
    // The lists the pages show, in row order: availability, wakeup and
    // shutdown rules, priority overrides, drive maps.
    QVector<RClientLib::RTimeRule> m_rules[3];
    QVector<RClientLib::RPriorityOverride> m_overrides;
    QList<RClientLib::RDriveMap> m_maps;
    QList<QPair<QCheckBox *, QList<QWidget *>>> m_dependents;

    QListWidget *m_pageList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QTreeWidget *m_overridesTree = nullptr;
    QTreeWidget *m_drivesTree = nullptr;
    QTreeWidget *m_availabilityTree = nullptr;
    QTreeWidget *m_shutdownTree = nullptr;
    QTreeWidget *m_wakeupTree = nullptr;
    QTreeWidget *m_templatesTree = nullptr;
    QListWidget *m_pathsList = nullptr;
    QWidget *m_windowsDrives = nullptr;
};
