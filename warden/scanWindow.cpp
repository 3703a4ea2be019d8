/*
 * A tool window kept on top that shows the folder being searched. Every way to stop it (Cancel,
 * Escape, the close button) asks first and, on Yes, sets aborted for the scanning code to read.
 */
#include "scanWindow.h"

#include "WardenTexts.h"
#include "ui_scanWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

scanWindow::scanWindow(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(new Ui::scanWindowClass)
{
    ui->setupUi(this);
    connect(ui->cancelButton, &QPushButton::clicked, this, &scanWindow::abortPressed);
    // Centres the dialog on the primary screen at its current size; with no primary screen it
    // stays where Qt puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = geometry();
        area.moveCenter(screen->geometry().center());
        move(area.topLeft());
    }
}

scanWindow::~scanWindow() = default;

void scanWindow::setPath(const QString &path)
{
    // Example: a 100-character path shows as 40 + 6 dots + 40 = 86 characters; one of exactly 80
    // is shown whole.
    if (path.size() > MaxShownPath)
        ui->scanPoint->setText(path.left(40) + QStringLiteral("......") + path.right(40));
    else
        ui->scanPoint->setText(path);
}

QString scanWindow::shownPath() const
{
    return ui->scanPoint->text();
}

bool scanWindow::confirmStop()
{
    return QMessageBox::question(this, WardenTexts::wardenTitle(), tr("Are you sure you want to stop the search ?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
           == QMessageBox::Yes;
}

bool scanWindow::askAcceptMatch(QWidget *parent, const QString &name, const QString &path)
{
    const QString text =
        tr("A match for application %1 has been found in %2. Do you want to accept it ?").arg(name, path);
    return QMessageBox::question(parent, WardenTexts::wardenTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton)
           == QMessageBox::Yes;
}

void scanWindow::abortPressed()
{
    // Only the flag is set; the window stays open.
    if (confirmStop())
        aborted = true;
}

void scanWindow::reject()
{
    if (confirmStop()) {
        aborted = true;
        QDialog::reject();
    }
}

void scanWindow::closeEvent(QCloseEvent *event)
{
    if (confirmStop()) {
        aborted = true;
        event->accept();
    } else {
        // On No the close is refused and aborted stays as it was.
        event->ignore();
    }
}
