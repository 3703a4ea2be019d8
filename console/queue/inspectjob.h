#pragma once

#include "QSkinnedDialog.h"

class QTreeWidget;
class job;

// Lists every attribute of one job with its value and flags, as they were
// when the dialog opened; it keeps no link to the job.
class inspectjob : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit inspectjob(const job *item, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }

private:
    QTreeWidget *m_tree = nullptr;
};
