#pragma once

#include "cmdPresets.h"

#include <widgets/QSkinnedDialog.h>

#include <QMap>

#include <functional>
#include <memory>

class ExtGroupBoxPropertyBrowser;
class ExtVariantFactory;
class ExtVariantManager;
class QComboBox;
class QLabel;
class QPushButton;
class QtProperty;
class QtVariantProperty;
class SubmissionPrompts;

namespace RTemplateEngine {
class RManager;
class RTemplateItem;
} // namespace RTemplateEngine

// One command-line preset as a property sheet over the template's
// additional submission items; OK stores the sheet into the preset and has
// the template build its command line.
class advparamsEditor : public QSkinnedDialog
{
    Q_OBJECT

public:
    advparamsEditor(RTemplateEngine::RManager *manager, int templateId, cmdPreset *preset, SubmissionPrompts &prompts,
                    QWidget *parent = nullptr);
    ~advparamsEditor() override;

    bool isValid() const { return m_top != nullptr; }
    // The property of an item by its name, null when the template has none.
    QtVariantProperty *itemProperty(const QString &name) const { return m_properties.value(name); }

public Q_SLOTS:
    void accept() override;

private:
    void addItem(RTemplateEngine::RTemplateItem *item, QtProperty *group);
    void loadPreset();
    void storePreset();
    void buildCommandLine();

    RTemplateEngine::RManager *m_templates;
    int m_templateId;
    cmdPreset *m_preset;
    SubmissionPrompts &m_prompts;
    ExtVariantManager *m_manager;
    ExtVariantFactory *m_factory;
    ExtGroupBoxPropertyBrowser *m_browser;
    QtProperty *m_top = nullptr;
    QMap<QString, QtVariantProperty *> m_properties;  // by item name
};

// The command-line presets of one template: pick one, add, modify or
// remove; OK writes the template's presets file and hands back the chosen
// preset's command line.
class advparamsManager : public QSkinnedDialog
{
    Q_OBJECT

public:
    advparamsManager(RTemplateEngine::RManager *manager, int templateId, const QString &folder,
                     SubmissionPrompts &prompts, QWidget *parent = nullptr);
    ~advparamsManager() override;

    // False when the template is unknown; the user has been told.
    bool isValid() const { return m_valid; }
    QString selectedCommandLine() const { return m_selected; }
    QComboBox *presetCombo() const { return m_combo; }
    const QList<cmdPreset *> &presets() const { return m_presets; }

    // The editor a preset is shown in; tests answer it.
    using EditorRun = std::function<bool(advparamsEditor &editor)>;
    void setEditorRun(EditorRun run) { m_run = std::move(run); }

public Q_SLOTS:
    void addNew();
    void modify();
    void remove();
    void accept() override;

private:
    void fillCombo();
    bool runEditor(cmdPreset *preset);

    RTemplateEngine::RManager *m_templates;
    int m_templateId;
    QString m_path;
    SubmissionPrompts &m_prompts;
    bool m_valid = false;
    QString m_selected;
    QList<cmdPreset *> m_presets;
    QLabel *m_label;
    QComboBox *m_combo;
    QPushButton *m_modify;
    QPushButton *m_remove;
    EditorRun m_run;
};
