#pragma once

#include "CodeEditor.h"

#include <core/EditorSendGate.h>

#include <QSet>
#include <QSkinnedDialog.h>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TemplateTestPanel;
class templatesTestDialog;

namespace RTemplateEngine {
class RManager;
class RTemplate;
} // namespace RTemplateEngine

// The modal editor of the console's job templates. It works on the
// working set, a copy of the global manager made at construction; nothing
// reaches the global manager or the dispatcher until the user confirms
// (the dialog is then accepted and the working set's hashes map is filled).
class templateseditor : public QSkinnedDialog
{
    Q_OBJECT
public:
    // The UIDs of templates used by jobs of the queue.
    using TemplatesInUse = std::function<QSet<int>()>;

    templateseditor(RTemplateEngine::RManager *workingSet, RTemplateEngine::RManager *global,
                    const TemplatesInUse &templatesInUse, const CodeEditor::SettingsSource &editorSettings,
                    QWidget *parent = nullptr, TemplateTestPanel *testPanel = nullptr,
                    EditorSendGate gate = {});
    ~templateseditor() override;

    // Asks the user for a file or folder; empty when nothing was chosen.
    // The file dialogs by default; tests answer it themselves.
    enum class PathKind { OpenFile, SaveFile, Folder };
    using PathChooser = std::function<QString(PathKind kind, const QString &caption, const QString &folder,
                                              const QString &filter)>;
    void setPathChooser(const PathChooser &chooser) { m_choosePath = chooser; }

    CodeEditor *codeEditor() const { return m_editor; }
    templatesTestDialog *testDialog() const { return m_testDialog; }
    QComboBox *templatesCombo() const { return m_combo; }
    int currentUid() const;

public slots:
    void reject() override;

private slots:
    void resetButtonsState();
    void loadSelectedTemplate();
    void editTemplate();
    bool validate(bool showDialog);
    bool validate();
    void testTemplate();
    bool updateTestTemplate();
    void undoAvailable(bool available);
    void updateTemplate();
    void removeTemplate();
    void slotCreateFromCurrent();
    void slotCreateFromMF();
    void slotCreateFromSF();
    void slotCreateFromSH();
    void slotCreateFromBR();
    void slotImportFromFile();
    void slotImportSet();
    void slotExportToFile();
    void slotExportSet();
    void confirmChanges();
    void discardChanges();

private:
    void buildForm(const CodeEditor::SettingsSource &editorSettings);
    void fillTemplatesCombo();
    void createFromSkeleton(const QString &skeleton);
    void setCurrent(RTemplateEngine::RTemplate *templ);
    void clearUndoHistory();
    bool isUsedByQueue(int uid) const;
    QString folderSetting(const QString &key) const;
    void rememberFolder(const QString &key, const QString &path);
    static QString readSkeleton(const QString &path);
    QString choosePath(PathKind kind, const QString &caption, const QString &key, const QString &filter);

    RTemplateEngine::RManager *m_workingSet;
    TemplatesInUse m_templatesInUse;
    // Passed by Confirm changes before the dialog closes.
    EditorSendGate m_gate;
    PathChooser m_choosePath;
    RTemplateEngine::RTemplate *m_current = nullptr;
    int m_loadedIndex = -1;
    bool m_textPending = false;
    bool m_propertiesPending = false;
    bool m_setChanged = false;
    QString m_multiframeSkeleton;
    QString m_singleHostSkeleton;
    QString m_broadcastSkeleton;
    QString m_imageSlicingSkeleton;

    QComboBox *m_combo = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_discard = nullptr;
    QLabel *m_uid = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_properties = nullptr;
    QPushButton *m_validate = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_test = nullptr;
    CodeEditor *m_editor = nullptr;
    templatesTestDialog *m_testDialog = nullptr;
};
