#pragma once

#include <widgets/QSkinnedDialog.h>

class QComboBox;

namespace RTemplateEngine {
class RManager;
}

// Picks one template of the manager, the given one preselected ("Select
// engine"); the queue view's change-template action asks it.
class selecttemplate : public QSkinnedDialog
{
    Q_OBJECT

public:
    selecttemplate(const RTemplateEngine::RManager *manager, int initialTemplateId, QWidget *parent = nullptr);
    ~selecttemplate() override;

    // The chosen template's id; the initial id when nothing is chosen or the
    // chosen template has left the manager meanwhile.
    int selectedTemplateId() const;
    QComboBox *templatesCombo() const { return m_templates; }

private:
    const RTemplateEngine::RManager *m_manager;
    int m_initialId;
    QComboBox *m_templates;
};
