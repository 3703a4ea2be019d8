#pragma once

#include "PageIconLoader.h"
#include "PageListWidth.h"

#include <QListWidget>
#include <QStringList>

// The column of page icons beside a preferences dialog's pages: one
// selectable item a page, the column just wide enough for the widest text
// in the list's font.
inline void fillPreferencesPageList(QListWidget *list, const QStringList &texts, const QStringList &iconNames,
                                    const PageIconLoader &pageIcon)
{
    list->setObjectName(QStringLiteral("preferencesList"));
    list->setViewMode(QListView::ListMode);
    list->setIconSize(QSize(48, 48));
    list->setFlow(QListView::TopToBottom);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setSpacing(10);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < texts.size(); ++i) {
        const QIcon icon = pageIcon ? pageIcon(iconNames.value(i)) : QIcon();
        auto *item = new QListWidgetItem(icon, texts.at(i), list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    PageListWidth::keep(list, [](QListWidget *shown) { shown->setFixedWidth(PageListWidth::wholeEntriesWidth(shown)); });
}
