/*
 * Builds one row of the remote log list from a log file name. It splits the name on dots to fill
 * the time and detail columns, and keeps raw sort keys under Qt::UserRole. operator< uses those
 * keys to sort times as numbers and job names without their "(chunk)" prefix.
 */
#include "LQTreeWidgetItem.h"

#include <core/EpochTime.h>

#include <QStringList>
#include <QTreeWidget>

using EpochTime::shortText;

LQTreeWidgetItem::LQTreeWidgetItem(int columnMode, const QString &fileName)
{
    // The mode is kept in hidden column 5 so operator< can read it from either row.
    setData(5, Qt::UserRole, columnMode);
    setText(4, fileName);
    // Example in mode 0: "123.7.4.2.scene.v1" gives the job "(7)scene.v1", time key 123, chunk "4"
    // and instance "2".
    const QStringList parts = fileName.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (columnMode == 0) {
        qint64 time = 0;
        // A name with fewer than five parts keeps time key 0 and empty job, chunk and instance
        // columns.
        if (parts.size() >= 5) {
            const QString jobName = parts.mid(4).join(QLatin1Char('.'));
            setText(0, QLatin1Char('(') + parts.at(1) + QLatin1Char(')') + jobName);
            setData(0, Qt::UserRole, jobName);
            time = parts.at(0).toLongLong();
            setText(2, parts.at(2));
            setText(3, parts.at(3));
        }
        setText(1, shortText(time));
        setData(1, Qt::UserRole, time);
        return;
    }
    // In modes 1 and 2 these two service logs carry no leading time, so their key is 0.
    const bool serviceLog = columnMode != 3
                            && (fileName == QLatin1String("dispatcher.log")
                                || fileName == QLatin1String("farmhand.log"));
    setText(1, fileName);
    if (parts.size() >= 2 && !serviceLog) {
        const qint64 time = parts.at(0).toLongLong();
        setText(0, shortText(time));
        setData(0, Qt::UserRole, time);
    } else {
        setData(0, Qt::UserRole, qint64(0));
    }
}

int LQTreeWidgetItem::columnMode() const
{
    return data(5, Qt::UserRole).toInt();
}

// Time columns compare the numeric keys, the mode-0 job column compares bare job names, and every
// other column compares text.
bool LQTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const int mode = columnMode();
    if ((mode == 0 && column == 1) || (mode != 0 && column == 0))
        return data(column, Qt::UserRole).toLongLong() < other.data(column, Qt::UserRole).toLongLong();
    if (mode == 0 && column == 0)
        return data(0, Qt::UserRole).toString() < other.data(0, Qt::UserRole).toString();
    return text(column) < other.text(column);
}
