#pragma once

#include <QObject>

#include <functional>

class QListWidget;

// Keeps a page list as wide as its entries need in the font it shows. A
// skin's style sheet gives the list its font and its items' padding only
// when the list is polished, and gives others when the skin changes: the
// width is measured then, each time, never in the font the list had when it
// was filled.
class PageListWidth : public QObject
{
public:
    // `fit` sizes the list from its own font; it runs now, after every
    // change of the list's font or style, and when its vertical scroll bar
    // comes or goes. The keeper belongs to the list.
    static void keep(QListWidget *list, std::function<void(QListWidget *)> fit);

    // The room the vertical scroll bar takes while the list scrolls, as on
    // a short screen; none while every entry shows.
    static int scrollBarRoom(const QListWidget *list);
    // The width that shows every entry whole: the widest entry as the
    // list's delegate lays it out, the spacing around it, the frame and the
    // scroll bar's room.
    static int wholeEntriesWidth(const QListWidget *list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageListWidth(QListWidget *list, std::function<void(QListWidget *)> sizeList);
    void fit();

    QListWidget *m_list;
    std::function<void(QListWidget *)> m_fit;
    bool m_fitting = false;
};
