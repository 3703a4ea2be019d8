/*
 * A progress dialog the caller drives with setText and setValue; Cancel sets cancelled before
 * emitting cancelRequested, so handlers already see it.
 */
#include "servicestatus.h"

#include "ui_servicestatus.h"

servicestatus::servicestatus(QWidget *parent) : QDialog(parent, Qt::Tool), ui(new Ui::servicestatusClass)
{
    ui->setupUi(this);
    // Resetting leaves the bar showing no progress until the first setValue.
    ui->progressBar->reset();
}

servicestatus::~servicestatus() = default;

void servicestatus::setText(const QString &text)
{
    ui->label->setText(text);
}

void servicestatus::setValue(int value)
{
    ui->progressBar->setValue(value);
}

int servicestatus::value() const
{
    return ui->progressBar->value();
}

QString servicestatus::text() const
{
    return ui->label->text();
}

void servicestatus::on_cancelButton_clicked()
{
    cancelled = true;
    emit cancelRequested();
}
