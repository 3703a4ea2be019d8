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
    // The priorities a folder may have.
    static constexpr int LowestPriority = 1;
    static constexpr int HighestPriority = 65535;

    // The priority field starts at the priority offered for a new folder.
    explicit addFolderDialog(int initialPriority, QWidget *parent = nullptr);
    ~addFolderDialog() override;

    QString folderName() const;
    // The priority field as a number, bounded to the priorities a folder may have.
    int priority() const;

private slots:
    void preAccept();

private:
    QScopedPointer<Ui::addFolderDialogClass> ui;
};
