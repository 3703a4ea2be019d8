#pragma once

#include <core/EditorSendGate.h>
#include <widgets/PageIconLoader.h>
#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RDriveMap.h>
#include <rservice/SambaServiceManager.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class FoldingGridLayout;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// The dispatcher service's own configuration over nine pages. It holds the
// record that arrived with the reply and writes every page back into that
// same record, so fields that no page shows travel back unchanged. It sends
// nothing itself.
class DispatcherPreferencesDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // dispatcherPlatform: the platform code of the dispatcher (1 Windows);
    // the drive mappings are editable only there. pageIcon is asked for
    // "dispprefs/general_48.png" and its siblings. The drive mappings' share
    // picker reaches machines with `windows`.
    // OverTurns builds the frame alone: buildPagesOverTurns() then builds
    // the pages, so that no turn of the event loop holds them all.
    enum class PageBuilding { AtOnce, OverTurns };
    DispatcherPreferencesDialog(int dispatcherPlatform, const RService::WindowsLogin &windows,
                                const PageIconLoader &pageIcon = {}, QWidget *parent = nullptr,
                                PageBuilding building = PageBuilding::AtOnce);

    // One page a turn of the event loop, each polished and measured as it
    // comes, then the page list; returns once all are done.
    // Nine pages built, styled and measured in one turn held the window
    // well over 100 ms at every opening.
    void buildPagesOverTurns();

    // False, with no widget touched, when the payload is not a configuration.
    bool loadConfiguration(const QByteArray &payload);
    // Writes every page into the record and returns its text form.
    QByteArray saveConfiguration();

    // OK sends into the link the record came from: once it ends, OK is
    // grey and the dialog stays open with the user's edits.
    void setSendGate(EditorSendGate gate);

    // What OK refuses: values the user typed that the dispatcher cannot use.
    // Values that arrived that way and were left alone are not held against
    // the user. Empty when everything may be sent.
    QStringList checkEdits() const;

    // The seven mail templates, in the order of templatesEditorDialog.
    QStringList mailTemplates() const { return m_templates; }
    void setMailTemplates(const QStringList &templates);
    QList<RClientLib::RDriveMap> driveMaps() const { return m_driveMaps; }

    // Test and screenshot access to the controls by object name.
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    QListWidget *pageList() const { return m_pageList; }
    QStackedWidget *pages() const { return m_pages; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

public slots:
    void accept() override;
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);
    void editMailTemplates();
    void actionsEnabler();
    void optionsEnabler();
    void checkFlagJobsStatus();
    void actionPicked();
    void changeActivityLogPath();
    void changeActionsLogPath();
    void addMap();
    void editMap();
    void removeMap();
    void updateRemoveButton();
    void refreshMappedDrives();

private:
    enum class NumberKind { Port, Count, Code, Free };
    struct NumberField
    {
        QLineEdit *edit = nullptr;
        NumberKind kind = NumberKind::Free;
        QString caption;
    };

    // Building the pages.
    using PageBuilder = QWidget *(DispatcherPreferencesDialog::*)();
    static const QVector<PageBuilder> &pageBuilders();
    void buildPages();
    void connectControls();
    QWidget *buildGeneralPage();
    QWidget *buildNetworkPage();
    QWidget *buildQueuePage();
    QWidget *buildLoggingPage();
    QWidget *buildActionsPage();
    QWidget *buildExitCodesPage();
    QWidget *buildProcessesPage();
    QWidget *buildMailPage();
    QWidget *buildMappingsPage();
    void setupPageList(const PageIconLoader &pageIcon);

    QGroupBox *newGroup(const QString &objectName, const QString &title);
    QGridLayout *group(FoldingGridLayout *page, int row, int column, const QString &objectName,
                       const QString &title, int columnSpan = 1);
    QGridLayout *group(QGridLayout *page, int row, int column, const QString &objectName,
                       const QString &title, int columnSpan = 1);
    QCheckBox *check(QGridLayout *grid, int row, int column, const QString &name, const QString &text,
                     int columnSpan = 1);
    QLineEdit *number(QGridLayout *grid, int row, int column, const QString &name, NumberKind kind,
                      const QString &caption);
    QLineEdit *text(QGridLayout *grid, int row, int column, const QString &name, bool masked = false,
                    int columnSpan = 1);
    QComboBox *combo(QGridLayout *grid, int row, int column, const QString &name, const QStringList &items);
    QLabel *label(QGridLayout *grid, int row, int column, const QString &text,
                  const QString &name = QString(), int columnSpan = 1);
    QPushButton *button(QGridLayout *grid, int row, int column, const QString &name, const QString &text);
    void faultsGroup(FoldingGridLayout *page, int row, int column, const QString &title,
                     const QStringList &names, const QStringList &texts);
    void addActionRow(QGridLayout *grid, int row, const QString &stage, const QString &caption);

    // Moving values between the record and the pages.
    void loadPages();
    void savePages();
    void rememberLoadedValues();
    void setEnabledWhile(bool condition, const QStringList &names);
    QStringList usedDrives() const;

    RClientLib::RDispatcherConfiguration m_configuration;
    QList<RClientLib::RDriveMap> m_driveMaps;
    QStringList m_templates;
    QStringList m_loadedTemplates;
    int m_platform;
    RService::WindowsLogin m_windows;
    PageIconLoader m_pageIcon;
    bool m_constructed = false;

    QHash<QString, QWidget *> m_controls;
    QList<NumberField> m_numbers;
    QHash<QWidget *, QString> m_loadedTexts;
    QIntValidator *m_ports = nullptr;
    QIntValidator *m_counts = nullptr;
    QIntValidator *m_codes = nullptr;
    QListWidget *m_pageList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    EditorSendGate m_gate;
    QTreeWidget *m_mapsTree = nullptr;
};
