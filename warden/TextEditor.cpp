/*
 * Finds the user's editor command in VISUAL, else EDITOR, and starts it detached on a file,
 * falling back to the desktop's handler when neither is set.
 */
#include "TextEditor.h"
#include "WardenLog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QUrl>

QString TextEditor::command()
{
    const QString visual = qEnvironmentVariable("VISUAL").trimmed();
    return visual.isEmpty() ? qEnvironmentVariable("EDITOR").trimmed() : visual;
}

QString TextEditor::name()
{
    const QStringList words = QProcess::splitCommand(command());
    // Example: "xterm -e nano" gives "xterm", and "/usr/bin/gedit" gives "gedit".
    return words.isEmpty() ? QStringLiteral("the text editor") : QFileInfo(words.first()).fileName();
}

QString TextEditor::setupHint()
{
    // Names the variable the command came from; a VISUAL of only spaces counts as unset, as in
    // command().
    const char *variable = qEnvironmentVariable("VISUAL").trimmed().isEmpty() ? "EDITOR" : "VISUAL";
    if (command().isEmpty())
        return QObject::tr("No text editor is set and the desktop has no application to open the file with: set "
                           "the environment variable VISUAL or EDITOR to the text editor to use (a program with "
                           "its arguments, such as \"gedit\" or \"xterm -e nano\"), then start the warden again.");
    return QObject::tr("The environment variable %1 is \"%2\", which cannot be started: set it to a text editor "
                       "that is installed, then start the warden again.")
        .arg(QLatin1String(variable), command());
}

bool TextEditor::open(const QString &path)
{
    QStringList words = QProcess::splitCommand(command());
    if (words.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    const QString program = words.takeFirst();
    // Example: "xterm -e nano" starts xterm with -e, nano and the path; the editor is not waited
    // for.
    if (QProcess::startDetached(program, words << path))
        return true;
    qCWarning(lcWarden) << "text editor" << program << "did not start for" << path;
    return false;
}
