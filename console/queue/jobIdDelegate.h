#pragma once

#include <QStyledItemDelegate>

class job;
class jobsBaseModel;

// Paints a job's id followed by the ids it depends on, in red when one of
// them has left the queue.
class jobIdDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Dependencies are looked up in the view's model (none when null).
    explicit jobIdDelegate(const jobsBaseModel *jobs, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The cell text of a job id and dependency list; *broken tells whether a
    // dependency is missing from the model (none when the model is null).
    static QString idText(int id, const QString &depends, const jobsBaseModel *model,
                          bool *broken);
    // The cell text of a job, its dependencies looked up in the view's model.
    QString idText(const job *item, bool *broken) const;

private:
    const jobsBaseModel *m_jobs;
};
