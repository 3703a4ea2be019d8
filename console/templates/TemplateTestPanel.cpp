/*
 * Builds the test dialog's submission form from a template's submission items and turns the typed
 * values back into a job. showTemplate must run first: it records the UID, the logic and each
 * item's target attribute, which buildJob later writes, and field finds one item's line edit by
 * item name.
 */
#include "TemplateTestPanel.h"

#include <rclientlib/RJob.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateItem.h>

#include <QFormLayout>
#include <QLineEdit>

using RTemplateEngine::RTemplate;

TemplateFieldsPanel::TemplateFieldsPanel(QWidget *parent)
    : TemplateTestPanel(parent), m_form(new QFormLayout(this))
{
}

void TemplateFieldsPanel::showTemplate(RTemplateEngine::RManager *manager, int uid)
{
    // Rows are removed from the top until none remain, which deletes the old line edits, so
    // m_fields is emptied right after to hold no pointers to them.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    m_fields.clear();
    m_uid = uid;
    m_logic = 0;
    // A null manager or an unknown UID leaves an empty form with logic 0, and buildJob then writes
    // only the UID and that logic.
    RTemplate *templ = manager ? manager->getTemplate(uid) : nullptr;
    if (!templ)
        return;
    m_logic = templ->getTemplateLogic();
    for (const RTemplateEngine::RTemplateItem *item : templ->getSubmissionItems()) {
        auto *edit = new QLineEdit(item->getDefaultValue(), this);
        edit->setObjectName(item->getName());
        edit->setToolTip(item->getExtendedDescription());
        m_form->addRow(item->getDescription().isEmpty() ? item->getName() : item->getDescription(), edit);
        m_fields.append({item->getName(), templ->resolveMappingToJob(item->getName()), edit});
    }
    templ->Release();
}

void TemplateFieldsPanel::buildJob(RClientLib::RJob &job)
{
    job.clearJob();
    job.setTemplateID(m_uid);
    job.setPacketType(m_logic);
    for (const Field &field : qAsConst(m_fields))
        job.attributeSetString(field.attribute.toUtf8(), field.edit->text().toUtf8(), true, false);
}

QLineEdit *TemplateFieldsPanel::field(const QString &itemName) const
{
    for (const Field &field : m_fields)
        if (field.itemName == itemName)
            return field.edit;
    return nullptr;
}
