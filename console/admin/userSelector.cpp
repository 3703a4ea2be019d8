/*
 * Builds the dialog that picks a job owner and converts between the stored owner name and two
 * widgets: a combo box for built-in or directory, and a line edit for the bare name. Directory
 * names are stored with kOwnerPrefix, which setUser strips off and getUser puts back.
 */
#include "userSelector.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString kOwnerPrefix = QStringLiteral("@directory@");
}

userSelector::userSelector(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("userSelector"));
    auto *layout = new QVBoxLayout(form);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Select an user:"), form));
    row->addStretch();
    m_context = new QComboBox(form);
    m_context->setObjectName(QStringLiteral("userContext"));
    // The item order matters: setUser and getUser take index 0 as built-in and index 1 as
    // directory.
    m_context->addItems({tr("Built-in"), tr("Directory")});
    row->addWidget(m_context);
    layout->addLayout(row);
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("username"));
    layout->addWidget(m_name);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &userSelector::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &userSelector::reject);
    layout->addWidget(buttons);
    form->setWindowTitle(tr("Select job's owner:"));
    resize(385, 141);
    applySkin();
}

void userSelector::setUser(const QString &name)
{
    // For example, "@directory@build" selects index 1 and shows "build". A name without the prefix
    // selects index 0 and is shown unchanged.
    const bool directory = name.startsWith(kOwnerPrefix);
    m_context->setCurrentIndex(directory ? 1 : 0);
    m_name->setText(directory ? name.mid(kOwnerPrefix.size()) : name);
}

QString userSelector::getUser() const
{
    return m_context->currentIndex() == 1 ? kOwnerPrefix + m_name->text() : m_name->text();
}
