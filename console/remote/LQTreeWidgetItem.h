#pragma once

#include <QTreeWidgetItem>

// One log file of the remote log browser. The columns depend on the
// browser's column mode (0 host processes, 1 host activity, 2 and 3 the
// dispatcher's two categories); column 4 always holds the file name, and
// the row's mode is kept in column 5 for sorting.
class LQTreeWidgetItem : public QTreeWidgetItem
{
public:
    LQTreeWidgetItem(int columnMode, const QString &fileName);

    int columnMode() const;
    QString fileName() const { return text(4); }
    bool operator<(const QTreeWidgetItem &other) const override;
};
