#pragma once

#include <QScopedPointer>

#include "QSkinnedDialog.h"

namespace Ui {
class addFolderDialogClass;
}

// Asks for the name and priority of a new folder in the job queue.
class addFolderDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit addFolderDialog(QWidget *parent = nullptr);
    ~addFolderDialog() override;

    QString folderName() const;
    // The priority field as a number, bounded to 1..65535.
    int priority() const;

private slots:
    void preAccept();

private:
    QScopedPointer<Ui::addFolderDialogClass> ui;
};
