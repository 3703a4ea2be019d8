#pragma once

#include "ConsoleMessages.h"

// The user as the dispatcher link reaches them. The link never opens a box
// of its own: it queues its reports and questions and, once the message it
// was handling is done, hands them one at a time to this interface.
class QWidget;

class LinkAsker
{
public:
    virtual ~LinkAsker() = default;

    // Shows one box now and returns the pressed button; the box runs an
    // event loop of its own.
    // `over`: the window the box stands over, the main window when none.
    virtual int showLinkBox(ConsoleMessages::Kind kind, const QString &text,
                            QMessageBox::StandardButtons buttons, QWidget *over = nullptr) = 0;
    // Asks for a file to write; empty when the user cancelled.
    virtual QString askSaveFileName(const QString &caption, const QString &filter) = 0;
};
