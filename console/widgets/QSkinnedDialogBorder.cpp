/*
 * A resize edge of a skinned dialog. It gets its position's resize cursor only if built resizable,
 * and canResize reads the dialog's current setting, so a later setResizable on the dialog takes
 * effect.
 */
#include "QSkinnedDialogBorder.h"

#include "FrameResize.h"
#include "QSkinnedDialog.h"

QSkinnedDialogBorder::QSkinnedDialogBorder(QSkinnedDialog *dialog, int position, bool resizable,
                                           QWidget *parent)
    : QSkinnedResizeEdge(dialog, position, parent), m_dialog(dialog)
{
    if (resizable)
        setCursor(frameCursor(position));
}

bool QSkinnedDialogBorder::canResize() const
{
    return m_dialog->isResizable();
}
