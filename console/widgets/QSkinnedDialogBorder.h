#pragma once

#include "QSkinnedResizeEdge.h"

class QSkinnedDialog;

// One of the eight thin edges around a skinned dialog; dragging it resizes
// the dialog when the dialog is resizable.
class QSkinnedDialogBorder : public QSkinnedResizeEdge
{
    Q_OBJECT
public:
    QSkinnedDialogBorder(QSkinnedDialog *dialog, int position, bool resizable,
                         QWidget *parent = nullptr);

protected:
    bool canResize() const override;

private:
    QSkinnedDialog *m_dialog;
};
