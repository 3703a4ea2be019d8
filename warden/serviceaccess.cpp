/*
 * A dialog of two fields; the getters read them as typed, whichever button closed it.
 */
#include "serviceaccess.h"

#include "ui_serviceaccess.h"

serviceaccess::serviceaccess(QWidget *parent) : QDialog(parent), ui(new Ui::serviceaccessClass)
{
    ui->setupUi(this);
}

serviceaccess::~serviceaccess() = default;

QString serviceaccess::getUsername() const
{
    return ui->username->text();
}

QString serviceaccess::getPassword() const
{
    return ui->password->text();
}
