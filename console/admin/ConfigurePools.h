#pragma once

#include <core/EditorSendGate.h>
#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RNode.h>
#include <rclientlib/RPool.h>

#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QVector>

#include <functional>

class QPushButton;
class QTreeView;
class QTreeWidget;
class poolsEditingModel;
class poolsModel;

// The farm's pools editor: works on its own copy of the console's pools;
// nothing leaves it before OK, when the console takes the pools back and
// uploads them.
class ConfigurePools : public QSkinnedDialog
{
    Q_OBJECT
public:
    // instances: the render node instances known at the moment it is called;
    // gate: passed by OK before the dialog closes.
    ConfigurePools(const poolsModel *consolePools, std::function<QVector<RClientLib::RNode>()> instances,
                   QWidget *parent = nullptr, EditorSendGate gate = {});
    ~ConfigurePools() override;

    // The pool and member icons of the tree; the member icon also marks the
    // available instances.
    void setIcons(const QIcon &pool, const QIcon &host);
    void getPools(QList<RClientLib::RPool *> &pools) const;
    void applyToModel(poolsModel *target) const;
    poolsModel *editedModel() const { return m_model; }

public slots:
    void accept() override;
    void poolSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void hostSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void createPool();
    void renamePool();
    void deletePool();
    void duplicatePool();
    void moveLeft();
    void moveRight();
    void poolFeatures();
    void importSnapshot();
    void exportSnapshot();

private:
    void updateButtons();
    void refreshHosts();
    bool poolNameExists(const QString &name) const;
    QModelIndex firstSelectedPool() const;
    // The snapshot folder remembered in the settings, and the chosen name.
    QString snapshotFile(bool save);

    poolsModel *m_model;
    poolsEditingModel *m_proxy;
    std::function<QVector<RClientLib::RNode>()> m_instances;
    EditorSendGate m_gate;
    QIcon m_hostIcon;
    int poolSelectionState = 2;
    int hostSelectionState = 2;

    QTreeView *m_poolsView;
    QTreeWidget *m_hostsView;
    QPushButton *m_moveLeft, *m_moveRight, *m_importSnapshot, *m_exportSnapshot, *m_createPool,
        *m_renamePool, *m_features, *m_duplicatePool, *m_deletePool;
};
