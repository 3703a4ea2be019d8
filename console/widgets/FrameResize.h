#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

// Border positions shared by the dialog and dock frames.
enum FramePosition {
    FrameTop = 0,
    FrameBottom,
    FrameLeft,
    FrameRight,
    FrameTopLeft,
    FrameTopRight,
    FrameBottomLeft,
    FrameBottomRight
};

// The geometry of a window that had `start` when the border at the given
// position was pressed, once the pointer has moved by `offset` since: the
// dragged edge follows within the size limits, the opposite edge stays.
// Reckoned from the press rather than step by step, so a step the window
// system confirms late cannot put the window back behind the pointer.
QRect frameResized(const QRect &start, int position, const QPoint &offset, const QSize &least,
                   const QSize &most);

// The resize cursor of a border position.
Qt::CursorShape frameCursor(int position);
