#pragma once

#include <nodecontrol/nodeSettingsRecord.h>
#include <rservice/SambaServiceManager.h>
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

#include <memory>

class ExtQtTreePropertyBrowser;
class ExtVariantFactory;
class ExtVariantManager;
class QCheckBox;
class QtProperty;
class QtVariantProperty;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;

// What the dialog needs to know of the farm, handed over as plain data.
struct nodeSettingsRepository
{
    int id = 0;
    QString name;
};

// One setting a node keeps for a template, as the template declares it for
// the node's platform. Types: 1 file, 2 floating point, 3 text, 4 integer,
// 5 choice, 6 folder, 7 multiple choice, 8 check, 9 yes or no.
struct nodeSettingsTemplateItem
{
    QString name;
    int type = 0;
    QString description;
    QString extendedDescription;
    QString defaultValue;
    bool activable = false;
    // File patterns separated by ";" (files only).
    QString fileFilters;
    // The entries of a choice: the text shown, then the text stored.
    QList<QPair<QString, QString>> choices;
};

// A template that runs on the node's platform.
struct nodeSettingsTemplate
{
    int id = 0;
    QString name;
    // Enabled on a node that keeps no flag for it.
    bool enabledByDefault = false;
    QList<nodeSettingsTemplateItem> items;
};

// Shows and edits one render node's settings record over eight pages. It
// sends nothing: the caller takes the record back with getPreferences().
// What this console cannot show (variables of templates it lacks,
// repositories it does not list, fields of a newer node) goes back as it came.
class clientPreferencesDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // pageIcon is asked for "clientprefs/behaviours_48.png" and its siblings;
    // the drive mappings' share picker reaches machines with `windows`.
    clientPreferencesDialog(int platform, const QList<nodeSettingsRepository> &repositories,
                            const QList<nodeSettingsTemplate> &templates, const RService::WindowsLogin &windows,
                            const PageIconLoader &pageIcon = {}, QWidget *parent = nullptr);
    ~clientPreferencesDialog() override;

    bool setPreferences(const QByteArray &bytes);
    QByteArray getPreferences();
    QString getRulesSummary();
    void setCloseOnly();
    // "Monday" for 0 to "Sunday" for 6, empty for any other index.
    static QString dayName(int index);

    // Test and screenshot access to the controls by their record name.
    QWidget *control(nodeSettingsRecord::Field field) const { return m_controls.value(int(field)); }
    ExtQtTreePropertyBrowser *templatesBrowser() const { return m_templatesBrowser; }
    ExtVariantManager *templatesManager() const { return m_templatesManager.get(); }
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
    // Remove needs a selected row, edit exactly one, a move a row that can
    // go that way.
    void updateListButtons(QTreeWidget *tree);
    void addEntry(int list);
    void editEntry(int list, int row);
    void removeEntry(int list, int row);
    void moveEntry(int list, int row, int by);
    void fillRepositories();
    // The Templates page: one group per template, its check box the
    // template's enabled flag, one typed property per item.
    void buildTemplatesPage();
    void addTemplateItemProperty(int templateId, const nodeSettingsTemplateItem &item,
                                 QtProperty *group);
    bool templateVariable(int templateId, const QString &name, QString *text) const;
    void setTemplateVariable(int templateId, const QString &name, const QString &value);
    void applyTemplateVariables();
    void collectTemplateVariables();
    void applyTemplateItemValue(int templateId, const nodeSettingsTemplateItem &item);
    void collectTemplateItemValue(int templateId, const nodeSettingsTemplateItem &item);
    // The entry of the template's choice items of that name whose stored
    // value is `value` (-1 when none), and the stored value of an entry.
    int comboItemIndex(int templateId, const QString &name, const QString &value) const;
    QString comboItemValue(int templateId, const QString &name, int index) const;
    const nodeSettingsTemplate *shownTemplate(int templateId) const;
    void pickFolder(QLineEdit *field);

    int m_platform;
    RService::WindowsLogin m_windows;
    QList<nodeSettingsRepository> m_repositories;
    QList<nodeSettingsTemplate> m_templates;
    nodeSettingsRecord m_record;
    QString m_repositoryIds;
    // The node's template variables by "[id]NAME".
    QMap<QString, QString> m_templateVariables;
    // The property of each shown template (its group) and of each of its
    // items, by the address of the template or item in m_templates.
    QHash<const void *, QtVariantProperty *> m_templateProperties;
    QHash<int, QWidget *> m_controls;
    // The lists the pages show, in row order: availability, wakeup and
    // shutdown rules, priority overrides, drive maps.
    QVector<RClientLib::RTimeRule> m_rules[3];
    QVector<RClientLib::RPriorityOverride> m_overrides;
    QList<RClientLib::RDriveMap> m_maps;
    QList<QPair<QCheckBox *, QList<QWidget *>>> m_dependents;
    struct ListButtons
    {
        QPushButton *remove = nullptr;
        QPushButton *edit = nullptr;
        QPushButton *up = nullptr;
        QPushButton *down = nullptr;
    };
    QHash<QTreeWidget *, ListButtons> m_listButtons;

    QListWidget *m_pageList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QTreeWidget *m_overridesTree = nullptr;
    QTreeWidget *m_drivesTree = nullptr;
    QTreeWidget *m_availabilityTree = nullptr;
    QTreeWidget *m_shutdownTree = nullptr;
    QTreeWidget *m_wakeupTree = nullptr;
    ExtQtTreePropertyBrowser *m_templatesBrowser = nullptr;
    std::unique_ptr<ExtVariantManager> m_templatesManager;
    std::unique_ptr<ExtVariantFactory> m_templatesFactory;
    QListWidget *m_pathsList = nullptr;
    QWidget *m_windowsDrives = nullptr;
};
