/*
 * Builds a skinned form dialog for a script's menu location, name, group, launching context and
 * context filter. The caller uses the getters and setters around running the dialog. Both combo
 * boxes store plain indices: a setter given an index outside a list blanks the combo and remembers
 * the number, and the getter returns that remembered number while nothing is selected. OK goes
 * through preAccept, which refuses an empty name, while Cancel rejects directly.
 */
#include "ScriptProperties.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

ScriptProperties::ScriptProperties(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("ScriptProperties"));
    innerDialog->resize(313, 196);
    innerDialog->setWindowTitle(tr("Script properties"));
    auto *form = new QFormLayout(innerDialog);
    form->setSpacing(6);
    form->setContentsMargins(11, 11, 11, 11);

    m_location = new QComboBox(innerDialog);
    m_location->setObjectName(QStringLiteral("scriptLocation"));
    // The item order is the stored location index, 0 for the job view through 4 for the menu bar,
    // which is selected by default below.
    m_location->addItems({tr("Job view menu"), tr("Host view menu"), tr("Log view menu"),
                          tr("Chunk view menu"), tr("Menu bar")});
    m_location->setCurrentIndex(4);
    m_name = new QLineEdit(innerDialog);
    m_name->setObjectName(QStringLiteral("scriptName"));
    m_group = new QLineEdit(innerDialog);
    m_group->setObjectName(QStringLiteral("scriptGroup"));
    m_context = new QComboBox(innerDialog);
    m_context->setObjectName(QStringLiteral("scriptContext"));
    m_context->addItems({tr("Dispatcher"), tr("Console"), tr("Online instances"), tr("Instance"), tr("Pool")});
    m_context->setCurrentIndex(0);
    m_filter = new QLineEdit(innerDialog);
    m_filter->setObjectName(QStringLiteral("scriptContextFilter"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));

    form->addRow(tr("Script location:"), m_location);
    form->addRow(tr("Script name:"), m_name);
    form->addRow(tr("Script group:"), m_group);
    form->addRow(tr("Context:"), m_context);
    form->addRow(tr("Context filter:"), m_filter);
    form->addRow(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &ScriptProperties::preAccept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &ScriptProperties::reject);
    applySkin();
}

void ScriptProperties::setScriptName(const QString &name) { m_name->setText(name); }
QString ScriptProperties::scriptName() const { return m_name->text(); }
void ScriptProperties::setScriptGroup(const QString &group) { m_group->setText(group); }
QString ScriptProperties::scriptGroup() const { return m_group->text(); }
void ScriptProperties::setLaunchingContext(int context)
{
    m_otherContext = context;
    // Example: setLaunchingContext(7) with five entries selects nothing (-1), so
    // launchingContext() returns 7; setLaunchingContext(2) selects Online instances, and the
    // getter returns the combo's index.
    m_context->setCurrentIndex(context >= 0 && context < m_context->count() ? context : -1);
}

int ScriptProperties::launchingContext() const
{
    return m_context->currentIndex() >= 0 ? m_context->currentIndex() : m_otherContext;
}

void ScriptProperties::setLocationContext(int location)
{
    m_otherLocation = location;
    m_location->setCurrentIndex(location >= 0 && location < m_location->count() ? location : -1);
}

int ScriptProperties::locationContext() const
{
    return m_location->currentIndex() >= 0 ? m_location->currentIndex() : m_otherLocation;
}
void ScriptProperties::setLaunchingContextFilter(const QString &filter) { m_filter->setText(filter); }
QString ScriptProperties::launchingContextFilter() const { return m_filter->text(); }

// Only the name is checked; group, filter and an unselected combo pass as they are, and on an
// empty name the dialog stays open after the message.
void ScriptProperties::preAccept()
{
    if (m_name->text().isEmpty()) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Script name cannot be empty!"),
                                     QMessageBox::Ok);
        return;
    }
    accept();
}
