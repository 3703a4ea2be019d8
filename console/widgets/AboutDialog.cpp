/*
 * Shows the skin's splash picture in the form's holder and closes on a mouse press.
 */
#include "AboutDialog.h"

#include "ui_AboutDialog.h"

#include "WidgetsEnvironment.h"

AboutDialog::AboutDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::aboutdialogClass)
{
    ui->setupUi(this);
    ui->splashHolder->setPixmap(
        WidgetsEnvironment::loadPixmap(QStringLiteral("Misc/"), QStringLiteral("splash.png")));
}

void AboutDialog::mousePressEvent(QMouseEvent *)
{
    // Any button pressed anywhere in the dialog closes it.
    close();
}

AboutDialog::~AboutDialog() = default;
