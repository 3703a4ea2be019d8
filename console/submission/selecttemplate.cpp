/*
 * Fills a combo box with every template the manager yields, each shown as name and id with the id
 * as item data, sorts it by text with the initial template preselected, and reports the chosen id
 * through selectedTemplateId.
 */
#include "selecttemplate.h"

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

using RTemplateEngine::RTemplate;

selecttemplate::selecttemplate(const RTemplateEngine::RManager *manager, int initialTemplateId, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_manager(manager)
    , m_initialId(initialTemplateId)
    , m_templates(new QComboBox(innerDialog))
{
    innerDialog->setObjectName(QStringLiteral("Form"));
    setWindowTitle(tr("Select engine"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *label = new QLabel(tr("Select engine:"), innerDialog);
    label->setObjectName(QStringLiteral("label"));
    m_templates->setObjectName(QStringLiteral("templatesCombo"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(label);
    layout->addWidget(m_templates);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(buttons);
    resize(289, 104);

    {
        // The blocker keeps the combo's signals quiet while it is filled, sorted and given its
        // current index.
        const QSignalBlocker blocker(m_templates);
        m_templates->clear();
        int current = 0;
        // Each template is read, then released, and its id, read beforehand, asks the manager for
        // the next one; a null manager leaves the combo empty.
        for (RTemplate *templ = m_manager ? m_manager->getFirstTemplate() : nullptr; templ;) {
            const int id = templ->getID();
            m_templates->addItem(QStringLiteral("%1 (%2)").arg(templ->getName()).arg(id), id);
            // current stays 0 when the initial id is not listed, so the first added template is
            // preselected.
            if (id == m_initialId)
                current = m_templates->count() - 1;
            templ->Release();
            templ = m_manager->getNextTemplate(id);
        }
        // Sorting moves the items: keep the chosen one by its id.
        const QVariant chosen = m_templates->itemData(current);
        m_templates->model()->sort(0, Qt::AscendingOrder);
        // With an empty combo itemData is invalid and the index becomes -1.
        m_templates->setCurrentIndex(chosen.isValid() ? m_templates->findData(chosen) : -1);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setResizable(false);
    applySkin();
}

selecttemplate::~selecttemplate() = default;

int selecttemplate::selectedTemplateId() const
{
    if (m_templates->currentIndex() >= 0 && m_manager) {
        const int id = m_templates->currentData().toInt();
        // getTemplate only checks that the id is still known; the template is released at once.
        if (RTemplate *templ = m_manager->getTemplate(id)) {
            templ->Release();
            return id;
        }
    }
    return m_initialId;
}
