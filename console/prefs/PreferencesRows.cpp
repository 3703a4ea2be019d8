#include "PreferencesRows.h"

#include <layouts/QFlowLayout.h>

#include <QHBoxLayout>
#include <QWidget>

QWidget *PreferencesRows::together(QWidget *parent, const QList<QWidget *> &fields)
{
    auto *piece = new QWidget(parent);
    auto *layout = new QHBoxLayout(piece);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *field : fields)
        layout->addWidget(field);
    return piece;
}

QFlowLayout *PreferencesRows::wrappingRow(const QList<QWidget *> &pieces, bool sameWidth)
{
    auto *row = new QFlowLayout(0, -1, -1);
    int widest = 0;
    for (QWidget *piece : pieces)
        widest = qMax(widest, piece->sizeHint().width());
    for (QWidget *piece : pieces) {
        if (sameWidth)
            piece->setMinimumWidth(widest);
        row->addWidget(piece);
    }
    return row;
}
