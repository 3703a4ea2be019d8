#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;

// A view's context menu from the keyboard: the Menu key and Shift+F10 open
// the menu a right click opens, at the current row, which they select first
// as the click selects the row under the pointer. Installed on the view,
// which owns it.
class KeyboardContextMenu : public QObject
{
public:
    // Opens the view's menu at a global position.
    using Opener = std::function<void(const QPoint &globalPos)>;
    KeyboardContextMenu(QAbstractItemView *view, Opener open);

    // Where the menu opens: on the current row, else at the view's corner.
    static QPoint menuPosition(const QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();

    QAbstractItemView *m_view;
    Opener m_open;
};
