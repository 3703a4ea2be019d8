#pragma once

#include <QScopedPointer>

#include "QSkinnedDialog.h"

namespace Ui {
class changePasswordDialogClass;
}

// Asks for the old password and the new one twice; the new password must
// match its confirmation.
class changePasswordDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit changePasswordDialog(QWidget *parent = nullptr);
    ~changePasswordDialog() override;

    QString oldPassword() const;
    QString newPassword() const;

private slots:
    void preAccept();

private:
    QScopedPointer<Ui::changePasswordDialogClass> ui;
};
