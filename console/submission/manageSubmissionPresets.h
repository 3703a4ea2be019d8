#pragma once

#include <widgets/QSkinnedDialog.h>

#include <QList>

class QAbstractItemModel;
class QListWidget;
class QPushButton;
class SubmissionPrompts;
class jobPreset;

// Renames, duplicates and deletes the submission presets of each template
// on a working copy; OK replaces the console's list with it.
class manageSubmissionPresets : public QSkinnedDialog
{
    Q_OBJECT

public:
    manageSubmissionPresets(QList<jobPreset *> &presets, QAbstractItemModel *templates, SubmissionPrompts &prompts,
                            QWidget *parent = nullptr);
    ~manageSubmissionPresets() override;

    QListWidget *templatesList() const { return m_templates; }
    QListWidget *presetsList() const { return m_presets; }
    const QList<jobPreset *> &workingList() const { return m_working; }

public Q_SLOTS:
    void loadPresets();
    void loadSelection();
    void renamePreset();
    void duplicatePreset();
    void deletePreset();
    void accept() override;

private:
    // The working preset of the selected item, null without one.
    jobPreset *selectedPreset() const;
    bool nameTaken(int templateId, const QString &name, const jobPreset *except) const;
    // Asks for a name until it is free for the template; false on cancel.
    bool askFreeName(const QString &label, const QString &initial, int templateId, const jobPreset *except,
                     QString *name);

    QList<jobPreset *> &m_consolePresets;
    SubmissionPrompts &m_prompts;
    QList<jobPreset *> m_working;
    QListWidget *m_templates;
    QListWidget *m_presets;
    QPushButton *m_rename;
    QPushButton *m_duplicate;
    QPushButton *m_delete;
};
