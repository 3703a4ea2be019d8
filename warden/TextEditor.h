#pragma once

#include <QString>

// Opens a file in the user's text editor: $VISUAL, else $EDITOR (a program
// with its own arguments, split as a command line but never run through a
// shell), else the desktop's default application for the file.
class TextEditor
{
public:
    // False when the editor could not be started.
    static bool open(const QString &path);
    // The editor's name for messages: the program, or "the text editor".
    static QString name();
    // What to set so that a file opens, after a failed open().
    static QString setupHint();

private:
    static QString command();
};
