#pragma once

#include <QSkinnedDialog.h>

#include <QHash>
#include <QString>

class QLabel;
class QTreeWidget;

namespace RClientLib {
class RNode;
}

// Read-only details of one instance as the dispatcher last reported them:
// names and system, processors, memory and disks. Filled once, when made.
class InstanceDetails : public QSkinnedDialog
{
    Q_OBJECT

public:
    explicit InstanceDetails(const RClientLib::RNode *node, QWidget *parent = nullptr);

    // The value label of that object name ("instanceName", "physicalRam"...).
    QString value(const QString &name) const;
    QTreeWidget *drives() const { return m_drives; }

private:
    QLabel *addRow(QWidget *group, int row, const QString &caption, const char *name);
    void fill(const RClientLib::RNode *node);

    QHash<QString, QLabel *> m_values;
    QTreeWidget *m_drives = nullptr;
};
