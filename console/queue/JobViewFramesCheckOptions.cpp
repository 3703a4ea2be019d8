/*
 * A dialog for the missing-frames check settings: two combo boxes for the check type and the file
 * mode, and three integer fields for the size limits and the recursion. The constructor picks
 * combo entries from the given names and fills in the fields. onSelectionChanged enables only the
 * fields that the chosen type and mode use; it runs once at the end of construction and again on
 * each combo change. After the dialog runs, callers read combo indexes and the raw field text
 * through the getters.
 */
#include "JobViewFramesCheckOptions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

JobViewFramesCheckOptions::JobViewFramesCheckOptions(const QString &frameCheck,
                                                     const QString &fileCheck, int highLimit,
                                                     int lowLimit, int recursion,
                                                     QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    // Every widget goes into the skinned dialog's inner widget, which receives the form layout
    // below.
    auto *ok = new QPushButton(tr("Ok"), innerDialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), innerDialog);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    m_frameCheck = new QComboBox(innerDialog);
    m_fileCheck = new QComboBox(innerDialog);
    m_low = new QLineEdit(innerDialog);
    m_high = new QLineEdit(innerDialog);
    m_recursion = new QLineEdit(innerDialog);
    auto *form = new QFormLayout;
    form->addRow(tr("Frame check type"), m_frameCheck);
    form->addRow(tr("File check mode"), m_fileCheck);
    form->addRow(tr("File size (low limit)"), m_low);
    form->addRow(tr("File high limit"), m_high);
    form->addRow(tr("Recursion"), m_recursion);
    form->addRow(buttons);
    for (QLineEdit *field : {m_low, m_high, m_recursion})
        field->setValidator(new QIntValidator(0, 2147483647, field));

    m_frameCheck->addItems({tr("None"), tr("Scene"), tr("Chunk")});
    m_fileCheck->addItems({tr("None"), tr("Exact match"), tr("Size boundaries")});
    // Any other name leaves index 0, "None".
    if (frameCheck == QLatin1String("Chunk"))
        m_frameCheck->setCurrentIndex(2);
    else if (frameCheck == QLatin1String("Scene"))
        m_frameCheck->setCurrentIndex(1);
    // A file check name other than the two tested ones leaves mode 0, "None".
    if (fileCheck == QLatin1String("Size"))
        m_fileCheck->setCurrentIndex(1);
    else if (fileCheck == QLatin1String("Size limits"))
        m_fileCheck->setCurrentIndex(2);
    connect(m_frameCheck, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &JobViewFramesCheckOptions::onSelectionChanged);
    connect(m_fileCheck, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &JobViewFramesCheckOptions::onSelectionChanged);

    m_low->setText(QString::number(lowLimit));
    m_high->setText(QString::number(highLimit));
    m_recursion->setText(QString::number(recursion));

    innerDialog->setLayout(form);
    setWindowTitle(tr("Set frames checking options"));
    applySkin();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once so that the enabled state of the fields matches the initial selection.
    onSelectionChanged();
}

int JobViewFramesCheckOptions::frameCheckType() const
{
    // 0 is None, 1 Scene, 2 Chunk.
    return m_frameCheck->currentIndex();
}

int JobViewFramesCheckOptions::fileCheckMode() const
{
    return m_fileCheck->currentIndex();
}

QString JobViewFramesCheckOptions::lowLimit() const
{
    // Returns the text as typed and unchecked; an empty field gives an empty string.
    return m_low->text();
}

QString JobViewFramesCheckOptions::highLimit() const
{
    return m_high->text();
}

QString JobViewFramesCheckOptions::recursion() const
{
    return m_recursion->text();
}

void JobViewFramesCheckOptions::onSelectionChanged()
{
    const int type = m_frameCheck->currentIndex();
    const int mode = m_fileCheck->currentIndex();
    // With type None every other input is off. Scene with "Exact match" enables the low limit
    // only, and "Size boundaries" enables both limits.
    m_fileCheck->setEnabled(type > 0);
    m_low->setEnabled(type > 0 && mode > 0);
    m_high->setEnabled(type > 0 && mode >= 2);
    m_recursion->setEnabled(type > 0);
}
