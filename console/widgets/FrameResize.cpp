#include "FrameResize.h"

#include <QWidget>

bool resizeByFrameEdge(QWidget *window, int position, const QPoint &delta)
{
    const int dx = delta.x();
    const int dy = delta.y();
    const QSize before = window->size();
    const int w = before.width();
    const int h = before.height();

    QSize size = before;
    QPoint move(0, 0);
    switch (position) {
    case FrameTop:
        size = QSize(w, h - dy);
        move = QPoint(0, dy);
        break;
    case FrameBottom:
        size = QSize(w, h + dy);
        break;
    case FrameLeft:
        size = QSize(w - dx, h);
        move = QPoint(dx, 0);
        break;
    case FrameRight:
        size = QSize(w + dx, h);
        break;
    case FrameTopLeft:
        size = QSize(w - dx, h - dy);
        move = QPoint(dx, dy);
        break;
    case FrameTopRight:
        size = QSize(w + dx, h - dy);
        move = QPoint(0, dy);
        break;
    case FrameBottomLeft:
        size = QSize(w - dx, h + dy);
        move = QPoint(dx, 0);
        break;
    case FrameBottomRight:
        size = QSize(w + dx, h + dy);
        break;
    default:
        return false;
    }

    window->resize(size);
    if (window->size() == before)
        return false;
    if (!move.isNull())
        window->move(window->pos() + move);
    return true;
}

Qt::CursorShape frameCursor(int position)
{
    switch (position) {
    case FrameTop:
    case FrameBottom:
        return Qt::SizeVerCursor;
    case FrameLeft:
    case FrameRight:
        return Qt::SizeHorCursor;
    case FrameTopLeft:
    case FrameBottomRight:
        return Qt::SizeFDiagCursor;
    case FrameTopRight:
    case FrameBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}
