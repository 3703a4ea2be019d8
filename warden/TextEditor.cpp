#include "TextEditor.h"

#include <QDesktopServices>
#include <QFileInfo>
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
    return words.isEmpty() ? QStringLiteral("the text editor") : QFileInfo(words.first()).fileName();
}

bool TextEditor::open(const QString &path)
{
    QStringList words = QProcess::splitCommand(command());
    if (words.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    const QString program = words.takeFirst();
    return QProcess::startDetached(program, words << path);
}
