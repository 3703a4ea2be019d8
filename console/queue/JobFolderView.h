#pragma once

#include "QSkinnedDialog.h"

#include <core/HeaderColumn.h>

#include <QSet>

class QPushButton;
class QTreeView;
class jobsBaseModel;
class jobsProxyModel;

// Asks for the destination folder of a move: the queue's folders as a
// tree, without the folders the caller hides (and what is under them).
class JobFolderView : public QSkinnedDialog
{
    Q_OBJECT
public:
    // The folders of the model (may be null); hiddenIds belongs to the
    // caller and must outlive the dialog.
    JobFolderView(jobsBaseModel *model, const QSet<int> *hiddenIds, QWidget *parent = nullptr);
    ~JobFolderView() override;

    // The chosen folder's id; -1 when none is chosen.
    int selectedFolder = -1;

    QTreeView *tree() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }

private slots:
    void selectionChanged();

private:
    QTreeView *m_tree = nullptr;
    QPushButton *m_ok = nullptr;
    HeaderColumnList m_columns;
    jobsProxyModel *m_proxy = nullptr;
};
