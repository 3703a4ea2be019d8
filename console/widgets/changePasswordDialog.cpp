/*
 * Builds the password form inside its skinned frame and routes accept through preAccept. preAccept
 * closes the dialog only when the two new-password fields agree. The old password is not checked
 * here, only handed back.
 */
#include "changePasswordDialog.h"

#include "ui_changePasswordDialog.h"

#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"

changePasswordDialog::changePasswordDialog(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
    , ui(new Ui::changePasswordDialogClass)
{
    ui->setupUi(innerDialog);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &changePasswordDialog::preAccept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &changePasswordDialog::reject);
    setResizable(false);
    applySkin();
}

QString changePasswordDialog::oldPassword() const
{
    return ui->oldPassword->text();
}

QString changePasswordDialog::newPassword() const
{
    return ui->newPassword->text();
}

void changePasswordDialog::preAccept()
{
    // The comparison is exact and case-sensitive; two empty fields match, so an empty new password
    // is accepted.
    if (ui->newPassword->text() == ui->newPasswordConfirm->text()) {
        accept();
        return;
    }
    QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                 tr("New password doesn't match with the confirmation field!"),
                                 QMessageBox::Ok);
}

changePasswordDialog::~changePasswordDialog() = default;
