#pragma once

#include <QList>
#include <QWidget>

class QAbstractItemModel;
class QMenu;
class QPushButton;
class QSignalMapper;
class SubmissionPrompts;
class SubmissionView;
class jobPreset;

// The buttons under the panel: Submit, Edit and the Presets menu, which
// offers the presets of the panel's current template.
class SubmissionViewBar : public QWidget
{
    Q_OBJECT

public:
    SubmissionViewBar(SubmissionView *view, SubmissionPrompts &prompts, QWidget *parent = nullptr);
    ~SubmissionViewBar() override;

    // The console's preset list and the templates the manager lists.
    void setPresets(QList<jobPreset *> *presets, QAbstractItemModel *templates);
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *presetsButton() const { return m_presetsButton; }
    QPushButton *loadButton() const { return m_load; }
    QPushButton *saveButton() const { return m_save; }
    QMenu *presetsMenu() const { return m_menu; }

public Q_SLOTS:
    void preparePresetsMenu();
    void addPreset();
    void managePreset();
    void setDefaults();
    void presetAction(const QString &index);

private:
    SubmissionView *m_view;
    SubmissionPrompts &m_prompts;
    QList<jobPreset *> *m_presets = nullptr;
    QAbstractItemModel *m_templates = nullptr;
    QPushButton *m_presetsButton;
    QPushButton *m_submit;
    QPushButton *m_edit;
    QPushButton *m_load;
    QPushButton *m_save;
    QMenu *m_menu;
    QSignalMapper *m_mapper;
};
