/*
 * Builds the folder dialog inside its skinned frame and keeps it open until a name is typed:
 * accept goes through preAccept, while reject closes it at once.
 */
#include "addFolderDialog.h"

#include "ui_addFolderDialog.h"

#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"

#include <QIntValidator>

addFolderDialog::addFolderDialog(int initialPriority, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
    , ui(new Ui::addFolderDialogClass)
{
    ui->setupUi(innerDialog);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &addFolderDialog::preAccept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &addFolderDialog::reject);
    // The validator is parented to the field; the field may still hold intermediate text, such as
    // nothing at all, so priority bounds the value again.
    ui->priority->setValidator(new QIntValidator(LowestPriority, HighestPriority, ui->priority));
    ui->priority->setText(QString::number(initialPriority));
    setResizable(false);
    applySkin();
}

QString addFolderDialog::folderName() const
{
    return ui->name->text();
}

int addFolderDialog::priority() const
{
    // An empty or unparsable field converts to 0 and comes back as 1; 70000 comes back as 65535.
    return qBound(LowestPriority, ui->priority->text().toInt(), HighestPriority);
}

void addFolderDialog::preAccept()
{
    // Only emptiness is checked, so a name of spaces passes.
    if (!ui->name->text().isEmpty()) {
        accept();
        return;
    }
    QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                 tr("The name of the new folder cannot be empty!"),
                                 QMessageBox::Ok);
}

addFolderDialog::~addFolderDialog() = default;
