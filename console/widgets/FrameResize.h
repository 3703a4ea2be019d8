#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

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

// Resizes a window by a pointer offset as the border at the given position
// asks. The window moves only when its size really changed, so an edge held
// at a size limit stays put; returns whether the size changed.
bool resizeByFrameEdge(QWidget *window, int position, const QPoint &delta);

// The resize cursor of a border position.
Qt::CursorShape frameCursor(int position);
