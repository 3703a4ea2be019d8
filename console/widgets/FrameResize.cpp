/*
 * Computes a window's geometry while one of its frame borders is dragged, and picks the resize
 * cursor of each border.
 */
#include "FrameResize.h"

QRect frameResized(const QRect &start, int position, const QPoint &offset, const QSize &least,
                  const QSize &most)
{
    const bool left = position == FrameLeft || position == FrameTopLeft || position == FrameBottomLeft;
    const bool right = position == FrameRight || position == FrameTopRight || position == FrameBottomRight;
    const bool top = position == FrameTop || position == FrameTopLeft || position == FrameTopRight;
    const bool bottom = position == FrameBottom || position == FrameBottomLeft || position == FrameBottomRight;
    // Moving the pointer outwards grows the window: dragging the left edge by -30 gives dx = 30.
    const int dx = left ? -offset.x() : right ? offset.x() : 0;
    const int dy = top ? -offset.y() : bottom ? offset.y() : 0;
    // A 400x300 start dragged from the bottom by 50, with a most height of 320, gets 400x320.
    const QSize size = (start.size() + QSize(dx, dy)).expandedTo(least).boundedTo(most);
    // The edge dragged gives way to the size limits; the opposite one stays.
    QRect frame = start;
    frame.setSize(size);
    // setSize keeps the top-left corner, so left and top drags move the rectangle back to keep the
    // right or bottom edge.
    if (left)
        frame.moveRight(start.right());
    if (top)
        frame.moveBottom(start.bottom());
    return frame;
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
    // Values outside the enum get the arrow.
    default:
        return Qt::ArrowCursor;
    }
}
