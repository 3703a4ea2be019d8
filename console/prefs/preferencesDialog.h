#pragma once

#include "PreferencesContext.h"

#include <QSkinnedDialog.h>

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class skin;

// The console's own preferences: general behaviour, code editor, node
// management, viewers and help, the defaults of new jobs, remote control,
// resource alarms, the graph colours and the skins. The widgets are filled
// from the preference record when the dialog is built and written back
// only on OK; the caller stores them afterwards. The skins page changes the
// skins list at once (add, rename, delete, apply), as the user sees it.
class preferencesDialog : public QSkinnedDialog
{
    Q_OBJECT

public:
    explicit preferencesDialog(const PreferencesContext &context, QWidget *parent = nullptr);
    ~preferencesDialog() override;

    // The colour being edited for graph colour i (0 to 30).
    QColor editedColor(int index) const;
    QPushButton *colorButton(int index) const { return m_colorButtons.value(index); }
    // Shows the colour on the button.
    void updateColorButton(QPushButton *button);

    void createPageList();
    void loadEngines(int defaultEngine);
    void loadPools(const QString &defaultPool);
    void fillSkinsCombo();
    skin *workingSkin() const { return m_workingSkin; }

    // What the graph colour picker and the file pickers ask; tests replace
    // them with answers of their own.
    std::function<QColor(const QColor &current, QWidget *parent)> pickColor;
    std::function<QString(QWidget *parent, const QString &caption, const QString &filter)> pickFile;

public slots:
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);
    void macPickAction();
    void winPickAction();
    void linuxPickAction();
    void sshPickAction();
    void imgPickAction();
    void textPickAction();
    void onResetHelpLink();
    void changeButtonColor();
    void skinItemsChanged();
    void warnAboutUpd();
    void skinComboSelectionChanged();
    void updateSkinButtons();
    void addNewSkin();
    void renameSkin();
    void deleteSkin();
    void applyCurrentSkin();
    void reloadPreviousSkin();
    void preview();
    void pickupSound();
    void loadAlarmsButtonStates();
    void updateCodeEditor();
    void accept() override;
    // Cancel, Escape or closing: a previewed style sheet gives way to the
    // skin in force, which the page shows again next time.
    void reject() override;

private:
    // One field of the record: how its widget is filled and read back.
    struct Binding
    {
        std::function<void()> load;
        std::function<void()> store;
    };

    QWidget *buildGeneralPage();
    QWidget *buildJobsPage();
    QWidget *buildRemoteControlPage();
    QWidget *buildAlarmsPage();
    QWidget *buildColorsPage();
    QWidget *buildSkinsPage();

    QCheckBox *check(const QString &name, const QString &text, bool consolePreferences::*field);
    QComboBox *indexCombo(const QString &name, const QStringList &items,
                          int consolePreferences::*field);
    QLineEdit *intEdit(const QString &name, int consolePreferences::*field, int minimumStored = 0);
    QLineEdit *floatEdit(const QString &name, float consolePreferences::*field);
    QLineEdit *textEdit(const QString &name, QString consolePreferences::*field);
    QSpinBox *spin(const QString &name, int consolePreferences::*field);
    QWidget *pickRow(QLineEdit *edit, const QString &buttonName, const QString &buttonText,
                     void (preferencesDialog::*slot)());
    void pickExecutable(QLineEdit *edit);
    // A skin name from the user, free and usable as a file name; empty when
    // the user cancelled.
    QString askSkinName(const QString &proposed, const QString &unchangedName);
    int skinPosition(int row) const;

    PreferencesContext m_context;
    consolePreferences &m_prefs;
    QList<Binding> m_bindings;
    QListWidget *m_pages = nullptr;
    QStackedWidget *m_stack = nullptr;

    QComboBox *m_codeIndentMode = nullptr;
    QLineEdit *m_codeIndentationSpaces = nullptr;
    QLabel *m_spacesLabel = nullptr;
    QCheckBox *m_listenOnUdp = nullptr;
    QLineEdit *m_helpLink = nullptr;
    QLineEdit *m_textEditor = nullptr;
    QLineEdit *m_imageEditor = nullptr;
    QComboBox *m_destinationPool = nullptr;
    QComboBox *m_engine = nullptr;
    QLineEdit *m_winExecutable = nullptr;
    QLineEdit *m_linuxExecutable = nullptr;
    QLineEdit *m_macExecutable = nullptr;
    QLineEdit *m_sshExecutable = nullptr;
    QLineEdit *m_maximumSamples = nullptr;

    // The alarm widgets whose enabled state follows the check boxes.
    QHash<QString, QWidget *> m_alarm;

    QMap<int, QPushButton *> m_colorButtons;
    QHash<QPushButton *, QColor> m_buttonColors;

    skin *m_workingSkin = nullptr;
    QComboBox *m_skinsCombo = nullptr;
    QPushButton *m_addSkin = nullptr;
    QPushButton *m_renameSkin = nullptr;
    QPushButton *m_deleteSkin = nullptr;
    QPushButton *m_previewSkin = nullptr;
    bool m_previewShown = false;
    QPushButton *m_applySkin = nullptr;
    QPlainTextEdit *m_styleSheetEdit = nullptr;
};
