#include "PreferencesRows.h"

#include <layouts/QFlowLayout.h>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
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

PreferencesRows::SharedFirstColumn::SharedFirstColumn(QObject *parent) : QObject(parent) {}

int PreferencesRows::SharedFirstColumn::overflow(const QWidget *box)
{
    for (const QWidget *outer = box; outer; outer = outer->parentWidget())
        if (const auto *area = qobject_cast<const QScrollArea *>(outer))
            return area->widget() ? qMax(0, area->widget()->width() - area->viewport()->width()) : 0;
    return 0;
}

void PreferencesRows::SharedFirstColumn::addGrid(QGridLayout *grid, const QList<QWidget *> &captions)
{
    m_grids.append(grid);
    m_captions.append(captions);
    // A box gets another width, or its captions other letters.
    grid->parentWidget()->installEventFilter(this);
    // Measured afresh with the new grid, and held in all of them.
    m_width = -1;
    fit();
}

bool PreferencesRows::SharedFirstColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        fit();
    return QObject::eventFilter(watched, event);
}

void PreferencesRows::SharedFirstColumn::fit()
{
    int widest = 0;
    int longestWord = 0;
    for (const QWidget *caption : qAsConst(m_captions)) {
        widest = qMax(widest, caption->sizeHint().width());
        longestWord = qMax(longestWord, caption->minimumSizeHint().width());
    }
    int width = widest;
    // What each grid needs beside its first column, held at the width in
    // force, and what its box has, once a layout placed the box: in a page
    // that scrolls, less what the page passes its area's width by.
    for (QGridLayout *grid : qAsConst(m_grids)) {
        const QWidget *box = grid->parentWidget();
        if (m_width >= 0 && box->testAttribute(Qt::WA_Resized))
            width = qMin(width, box->contentsRect().width() - overflow(box)
                                    - (grid->minimumSize().width() - m_width));
    }
    width = qMax(width, longestWord);
    if (width == m_width)
        return;
    m_width = width;
    // The column's least and widest width alike: no grid narrows or widens
    // it on its own.
    for (QWidget *caption : qAsConst(m_captions))
        caption->setMaximumWidth(width);
    for (QGridLayout *grid : qAsConst(m_grids))
        grid->setColumnMinimumWidth(0, width);
}
