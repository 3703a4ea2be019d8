/*
 * Paints a job's id followed by its dependency list and colours the text with an alert colour when
 * a listed dependency is not in the jobs model.
 */
#include "jobIdDelegate.h"

#include "QueueIndex.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <AlertColour.h>

#include <QApplication>
#include <QPainter>

jobIdDelegate::jobIdDelegate(const jobsBaseModel *jobs, QObject *parent)
    : QStyledItemDelegate(parent), m_jobs(jobs)
{}

QSize jobIdDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every row asks for a height of 16, and the width is left to the view.
    return QSize(0, 16);
}

QString jobIdDelegate::idText(int id, const QString &depends, const jobsBaseModel *model,
                              bool *broken)
{
    bool missing = false;
    QString text = QString::number(id);
    // Empty parts are skipped, so with id 12, "3,8" gives "12 (3,8)", while "0" gives just "12",
    // because no part is a positive id.
    const QStringList parts = depends.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        QString suffix = QStringLiteral(" (");
        bool anyId = false;
        for (int i = 0; i < parts.size(); ++i) {
            suffix += parts.at(i);
            const int dependency = parts.at(i).toInt();
            if (dependency > 0) {
                anyId = true;
                if (i + 1 < parts.size())
                    suffix += QLatin1Char(',');
                // The broken flag is set only when a model is given and a positive id is not found
                // in it; without a model a dependency never counts as missing.
                if (model && !model->hasJob(dependency))
                    missing = true;
            }
        }
        suffix += QLatin1Char(')');
        if (anyId)
            text += suffix;
    }
    if (broken)
        *broken = missing;
    return text;
}

QString jobIdDelegate::idText(const job *item, bool *broken) const
{
    return idText(item->getJobId(), QString::fromUtf8(item->getDepends()), m_jobs, broken);
}

void jobIdDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    painter->save();
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (const job *item = jobOfIndex(index)) {
        bool broken = false;
        opt.text = idText(item, &broken);
        // The text colour is derived from the item's base colour so the alert stays readable on
        // either a light or a dark background.
        if (broken)
            opt.palette.setColor(QPalette::All, QPalette::Text,
                                 alertColour(opt.palette.color(QPalette::Base)));
    }
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The painter was saved before the palette and style changes, and it is restored here so they
    // do not leak into the view's next cell.
    painter->restore();
}
