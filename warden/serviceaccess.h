#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class serviceaccessClass;
}

// Asks for the account a service is to run as, before an install.
class serviceaccess : public QDialog
{
    Q_OBJECT
public:
    explicit serviceaccess(QWidget *parent = nullptr);
    ~serviceaccess() override;

    QString getUsername() const;
    QString getPassword() const;

private:
    QScopedPointer<Ui::serviceaccessClass> ui;
};
