#pragma once

#include <widgets/QSkinnedDialog.h>

class QAbstractItemModel;
class QAction;
class QLineEdit;
class QMenu;
class poolsModel;

// Edits a comma-separated pools list (pools, instances or hosts) by hand or
// from a menu of the farm's pools and instances. Only edits the text.
class selectPool : public QSkinnedDialog
{
    Q_OBJECT
public:
    // instances: the render nodes' model, names in column 0; either may be null.
    selectPool(const QString &pools, poolsModel *poolsSource, QAbstractItemModel *instances,
               QWidget *parent = nullptr);

    QString selectedPools() const { return m_result; }

public slots:
    void accept() override;
    void preparePoolMenu();
    void poolFilterMenuEntireFarmAction();
    void poolMenuAction(QAction *action);
    void hostsMenuAction(QAction *action);
    void expandedPoolMenuAction(QAction *action);
    void expandedPoolSubtractMenuAction(QAction *action);

private:
    QStringList entries() const;
    void setEntries(QStringList names);

    QString m_result;
    poolsModel *m_poolsSource;
    QAbstractItemModel *m_instances;
    QLineEdit *m_field;
    QMenu *m_chooser, *m_pools, *m_hosts, *m_addExpanded, *m_subtractExpanded;
};
