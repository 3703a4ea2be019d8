/*
 * Owned by the list as its QObject child, the keeper reruns a sizing function once at keep and
 * again on the list's polish, font and style changes and on every change of its vertical scroll
 * bar's range. The m_fitting flag keeps a fit that resizes the list from starting another inside
 * it.
 */
#include "PageListWidth.h"

#include <QEvent>
#include <QListWidget>
#include <QScrollBar>

PageListWidth::PageListWidth(QListWidget *list, std::function<void(QListWidget *)> sizeList)
    : QObject(list), m_list(list), m_fit(std::move(sizeList))
{
    list->installEventFilter(this);
    connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fit(); });
}

void PageListWidth::fit()
{
    // Fitting sets sizes, which may bring more of the events it follows.
    if (m_fitting)
        return;
    m_fitting = true;
    m_fit(m_list);
    m_fitting = false;
}

void PageListWidth::keep(QListWidget *list, std::function<void(QListWidget *)> fit)
{
    auto *keeper = new PageListWidth(list, std::move(fit));
    keeper->fit();
}

int PageListWidth::scrollBarRoom(const QListWidget *list)
{
    const QScrollBar *bar = list->verticalScrollBar();
    // A maximum above zero means entries run past the viewport, so the bar shows.
    return bar->maximum() > 0 ? bar->sizeHint().width() : 0;
}

int PageListWidth::wholeEntriesWidth(const QListWidget *list)
{
    int widest = 0;
    for (int row = 0; row < list->count(); ++row)
        widest = qMax(widest, list->sizeHintForIndex(list->model()->index(row, 0)).width());
    // Spacing and frame count on both sides.
    return widest + 2 * list->spacing() + 2 * list->frameWidth() + scrollBarRoom(list);
}

bool PageListWidth::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_list && (type == QEvent::Polish || type == QEvent::FontChange || type == QEvent::StyleChange))
        fit();
    return QObject::eventFilter(watched, event);
}
