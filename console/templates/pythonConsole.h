#pragma once

#include "CodeEditor.h"

#include <QHash>
#include <QSkinnedDialog.h>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ScriptsStore;
class TemplateRequests;
class scriptItem;

namespace RTemplateEngine {
class RManager;
}

// The console's Python window: runs Python in the console, on the
// dispatcher or on an instance, keeps one output history per context, and
// edits the user scripts of the scripts menus.
class pythonConsole : public QSkinnedDialog
{
    Q_OBJECT
public:
    // The manager runs the local code; the store holds the user scripts.
    pythonConsole(TemplateRequests &requests, RTemplateEngine::RManager *manager, ScriptsStore &scripts,
                  const CodeEditor::SettingsSource &editorSettings, QWidget *parent = nullptr);
    ~pythonConsole() override;

    void fillContexts();
    // Output for a context key ("_console", "_dispatcher" or an instance
    // name); the text is UTF-8. Errors show in red.
    void appendOutput(const QString &key, const QByteArray &text);
    void appendError(const QString &key, const QByteArray &text);
    void refreshScripts(scriptItem *select);

    // The View menu's entry: switches the remote output on, refills the
    // contexts and shows the window, unless it is shown already.
    void showWindow();
    // The dispatcher link dropped: hidden without a question or a message.
    void hideForDisconnect();
    // A script launched from a menu runs on the dispatcher: while the window
    // is closed, the dispatcher's output is asked for, and its first output
    // opens the window on the context it belongs to.
    void followRemoteRun();
    // The dispatcher's Python output (1084) and error output (1085): the
    // context key, then the base64 text; shorter payloads are ignored.
    void handleDispatcherOutput(int code, const QByteArray &payload);
    // Makes this window the receiver of the engine's printed output of
    // local runs (under "_console") until it is destroyed.
    void receiveEngineOutput();

    // The history of a context as the paragraphs it holds (for tests).
    QStringList history(const QString &key) const { return m_history.value(key); }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void addScript();
    void removeScript();
    void updateScript();
    void settingsScript();
    void onLineEditor();
    void onSourceScript();
    void onImport();
    void onExport();
    void onClear();
    void onFind();
    void onContextChanged(int index);
    void scriptChanged(int index);
    void onContentChanged(bool modified);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm(const CodeEditor::SettingsSource &editorSettings);
    void append(const QString &key, const QString &html);
    QString shownKey() const;
    QString keyOfEntry(int index) const;
    void run(const QString &code);
    void openWindow();
    void showContextOf(const QString &key);
    void updateButtons();
    scriptItem *selectedScript() const;
    void saveScripts();
    QString lastFolder() const;
    void rememberFolder(const QString &path);

    TemplateRequests &m_requests;
    RTemplateEngine::RManager *m_manager;
    ScriptsStore &m_scripts;
    QHash<QString, QStringList> m_history;
    bool m_scriptModified = false;
    int m_lastScriptIndex = 0;
    bool m_openOnRemoteOutput = false;

    QPushButton *m_clearOutput = nullptr;
    QComboBox *m_scriptsCombo = nullptr;
    QPushButton *m_addScript = nullptr;
    QPushButton *m_updateScript = nullptr;
    QPushButton *m_scriptSettings = nullptr;
    QPushButton *m_removeScript = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QPushButton *m_importScript = nullptr;
    QPushButton *m_exportScript = nullptr;
    QPushButton *m_sourceScript = nullptr;
    QComboBox *m_context = nullptr;
    QLineEdit *m_findText = nullptr;
    QPushButton *m_findButton = nullptr;
    CodeEditor *m_editor = nullptr;
    QLineEdit *m_lineEditor = nullptr;
    QCheckBox *m_echoCommands = nullptr;
};
