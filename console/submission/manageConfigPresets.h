#pragma once

#include "ConfigPresetsFile.h"

#include <widgets/QSkinnedDialog.h>

class QListWidget;
class QPushButton;
class SubmissionPrompts;

// Renames, duplicates and deletes the configuration presets of each node
// platform on working copies; OK hands them to the console's maps.
class manageConfigPresets : public QSkinnedDialog
{
    Q_OBJECT

public:
    manageConfigPresets(ConfigPresetMaps &consoleMaps, SubmissionPrompts &prompts, QWidget *parent = nullptr);

    QListWidget *platformsList() const { return m_platforms; }
    QListWidget *presetsList() const { return m_presets; }
    const ConfigPresetMaps &workingMaps() const { return m_working; }

public Q_SLOTS:
    void loadPresets();
    void loadSelection();
    void renamePreset();
    void duplicatePreset();
    void deletePreset();
    void accept() override;

private:
    // The working map of the shown platform, null without one.
    QMap<QString, QByteArray> *shownMap();
    bool askFreeName(const QString &initial, const QMap<QString, QByteArray> &map, const QString &own, QString *name);

    ConfigPresetMaps &m_console;
    SubmissionPrompts &m_prompts;
    ConfigPresetMaps m_working;
    QListWidget *m_platforms;
    QListWidget *m_presets;
    QPushButton *m_rename;
    QPushButton *m_duplicate;
    QPushButton *m_delete;
};
