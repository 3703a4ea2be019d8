#pragma once

#include <QWidget>

class QFormLayout;
class QLineEdit;

namespace RClientLib {
class RJob;
}
namespace RTemplateEngine {
class RManager;
}

// The submission form the template test dialog shows for the template
// under test, and the job its fields make.
class TemplateTestPanel : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Rebuilds the form for the template of that UID in the manager.
    virtual void showTemplate(RTemplateEngine::RManager *manager, int uid) = 0;
    // Writes the fields into the job (template UID, logic, attributes).
    virtual void buildJob(RClientLib::RJob &job) = 0;
    // A bar the dialog shows above the scrolled form and takes over, or
    // null for none.
    virtual QWidget *headerBar() { return nullptr; }
};

// A plain form: one line per submission item of the template, holding its
// default value, stored in the job attribute the template maps it to.
class TemplateFieldsPanel : public TemplateTestPanel
{
    Q_OBJECT
public:
    explicit TemplateFieldsPanel(QWidget *parent = nullptr);

    void showTemplate(RTemplateEngine::RManager *manager, int uid) override;
    void buildJob(RClientLib::RJob &job) override;

    // The field of an item, or null.
    QLineEdit *field(const QString &itemName) const;

private:
    struct Field
    {
        QString itemName;
        QString attribute;
        QLineEdit *edit;
    };
    QFormLayout *m_form;
    QList<Field> m_fields;
    int m_uid = -1;
    int m_logic = 0;
};
