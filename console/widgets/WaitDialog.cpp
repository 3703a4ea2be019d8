/*
 * Wraps a designer-built form, a description label and a progress bar, inside a skinned dialog
 * frame. Each accessor forwards straight to one of those two widgets, and start and stop only show
 * and hide the window.
 */
#include "WaitDialog.h"

#include "ui_WaitDialog.h"

WaitDialog::WaitDialog(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
    , ui(new Ui::waitdialogClass)
{
    ui->setupUi(innerDialog);
    ui->waitProgress->setTextVisible(false);
    setResizable(false);
    applySkin();
}

void WaitDialog::start()
{
    show();
}

void WaitDialog::stop()
{
    hide();
}

void WaitDialog::setText(const QString &text)
{
    ui->waitDescription->setText(text);
}

QString WaitDialog::text() const
{
    return ui->waitDescription->text();
}

void WaitDialog::setRange(int minimum, int maximum)
{
    ui->waitProgress->setRange(minimum, maximum);
}

int WaitDialog::value() const
{
    return ui->waitProgress->value();
}

void WaitDialog::setValue(int value)
{
    ui->waitProgress->setValue(value);
}

void WaitDialog::setProgressVisible(bool visible)
{
    ui->waitProgress->setVisible(visible);
}

bool WaitDialog::isProgressVisible() const
{
    // Asks isHidden rather than isVisible, so the answer holds even while the dialog itself is not
    // shown.
    return !ui->waitProgress->isHidden();
}

WaitDialog::~WaitDialog() = default;
