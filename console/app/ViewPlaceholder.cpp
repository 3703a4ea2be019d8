/*
 * Shows a centred, translated "name: not available yet" label that uses the view's name for types
 * 0 to 3 and "View" for any other type.
 */
#include "ViewPlaceholder.h"

ViewPlaceholder::ViewPlaceholder(int viewType, QWidget *parent) : QLabel(parent), m_type(viewType)
{
    static const char *const names[] = {QT_TR_NOOP("Queue view"), QT_TR_NOOP("Instances view"),
                                        QT_TR_NOOP("Logs view"), QT_TR_NOOP("Submission panel")};
    const QString name = viewType >= 0 && viewType < 4 ? tr(names[viewType]) : tr("View");
    setText(tr("%1: not available yet").arg(name));
    setAlignment(Qt::AlignCenter);
    setMinimumSize(120, 60);
}
