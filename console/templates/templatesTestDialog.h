#pragma once

#include <QSkinnedDialog.h>

class QPushButton;
class QScrollArea;
class QTextEdit;
class TemplateTestPanel;
class templatesModel;

namespace RTemplateEngine {
class RManager;
}

// Tries a template of the editor's working set: a submission form for it,
// and the command line it would build for that job on each platform it
// enables by default. Nothing is validated or sent.
class templatesTestDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // Without a panel a plain fields form is used.
    templatesTestDialog(RTemplateEngine::RManager *manager, QWidget *parent = nullptr,
                        TemplateTestPanel *panel = nullptr);

    // Shows the template of that UID in the form (the editor calls it
    // after every change of the template under test).
    void showTemplate(int uid);

    TemplateTestPanel *panel() const { return m_panel; }
    QString output() const;

public slots:
    void simulateCmd();

private:
    void fitOutput();
    void growForOutput(int room);
    RTemplateEngine::RManager *m_manager;
    templatesModel *m_model;
    TemplateTestPanel *m_panel;
    QScrollArea *m_scroll;
    QPushButton *m_build;
    QTextEdit *m_output;
    int m_uid = -1;
};
