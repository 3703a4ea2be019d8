/*
 * Loads the .template and .py files of a folder into the template manager, leaving out code that
 * others could change. load first judges an existing folder as a whole. It then reads each
 * matching file through the trust check, parses it, and puts each examined file into exactly one
 * Result list. Files that fail to parse are moved into an '.invalid' subfolder. Refusals are
 * gathered into one closing message, while unreadable and unparsable files each get their own
 * message at once. commandLineRefusal and runStartupScript apply the same trust check to a
 * command-line folder and to the startup script.
 */
#include "TemplatesFolder.h"

#include "ConsoleMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <core/ConsoleLog.h>
#include <rframework/OwnerOnlyFile.h>
#include <rframework/RFileSystem.h>
#include <rframework/TrustedPath.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Console", text);
}

// Python source as UTF-8, a byte order mark left out.
QString codeText(const QByteArray &content)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    // Only a leading mark is stripped; everything after it is decoded as UTF-8.
    return QString::fromUtf8(content.startsWith(mark) ? content.mid(mark.size()) : content);
}

QString untrustedAdvice()
{
    // The same advice closes every refusal message: the folder refusal and the per-file refusals
    // in load, and the startup script refusal.
    return tr("The console runs the code it loads, so no one but you (or root) may be able to "
              "change it, the folders that hold it or a link on its way: take the write permission "
              "away from the group and others (chmod go-w).");
}
} // namespace

TemplatesFolder::Result TemplatesFolder::load(RManager &manager, const QString &folder,
                                              QWidget *parent,
                                              const std::function<void(const QString &)> &progress)
{
    Result result;
    const RFramework::TrustedPath trust;
    // Only an existing folder is judged as a whole. A refused folder loads nothing, not even files
    // inside it that would pass on their own.
    if (QFileInfo::exists(folder)) {
        const QString refusal = trust.folderRefusal(folder);
        if (!refusal.isEmpty()) {
            ConsoleMessages::critical(parent, tr("No template of %1 was loaded: %2.\n%3")
                                                  .arg(QDir::toNativeSeparators(folder), refusal,
                                                       untrustedAdvice()));
            return result;
        }
    }
    QStringList refusals;
    RFramework::RDirectory directory(folder);
    QString entry;
    bool more = RFramework::RFileSystem::EnumDirFirstFile(directory, entry);
    for (; more; more = RFramework::RFileSystem::EnumDirNextFile(directory, entry)) {
        // Entries with other endings are skipped, the '.invalid' subfolder among them. The isFile
        // check below also drops folders or other entries that carry these endings.
        if (!entry.endsWith(QLatin1String(".template")) && !entry.endsWith(QLatin1String(".py")))
            continue;
        const QString path = QDir(folder).filePath(entry);
        if (!QFileInfo(path).isFile())
            continue;
        if (progress)
            progress(entry);

        const RFramework::TrustedPath::Code code = trust.readCode(path);
        // Refused files get no message of their own. Their reasons are collected and shown
        // together once the loop ends.
        if (code.outcome == RFramework::TrustedPath::Code::Refused) {
            result.untrusted.append(entry);
            refusals.append(code.refusal);
            continue;
        }
        if (code.outcome == RFramework::TrustedPath::Code::Missing) {
            result.unreadable.append(entry);
            ConsoleMessages::critical(parent, tr("Error reading template file %1").arg(entry));
            continue;
        }
        QString error;
        // Only the entry name is recorded in Result; the returned template is released straight
        // away.
        if (RTemplate *parsed = manager.parsePython(codeText(code.content), entry, false, error, true)) {
            parsed->Release();
            result.loaded.append(entry);
            continue;
        }
        result.invalid.append(entry);
        ConsoleMessages::critical(
            parent, tr("Error parsing template %1:%2\nThe file has been moved in the '.invalid' "
                       "folder!")
                        .arg(entry, error));
        const QString invalidFolder = folder + QDir::separator() + QStringLiteral(".invalid");
        RFramework::makeOwnerWritablePath(invalidFolder);
        // A file of that name already set aside keeps this one in place;
        // the user is not told, the log is.
        QFile broken(path);
        // QFile::rename does not replace an existing file. Where the move fails, the broken
        // template stays in the folder and is parsed and reported again at the next start.
        if (!broken.rename(QDir(invalidFolder).filePath(entry)))
            qCWarning(lcConsole).noquote() << QStringLiteral("template %1 not moved into %2: %3")
                                                  .arg(entry, invalidFolder, broken.errorString());
    }
    RFramework::RFileSystem::EnumDirClose(directory);
    // One message covers all refused files. For example, two refused templates give two reason
    // lines followed by the advice once.
    if (!refusals.isEmpty())
        ConsoleMessages::critical(parent, tr("These templates were not loaded:\n%1\n%2")
                                              .arg(refusals.join(QLatin1Char('\n')), untrustedAdvice()));
    return result;
}

QString TemplatesFolder::commandLineRefusal(const QString &folder)
{
    // Unlike load, this judges the folder whether or not it exists yet.
    const QString refusal = RFramework::TrustedPath().folderRefusal(folder);
    if (refusal.isEmpty())
        return QString();
    return tr("The templates folder %1 given with -templatesdir can be changed by other users (%2), "
              "and the console runs the templates in it. Take the write permission away from the "
              "group and others (chmod go-w), or name a folder of your own.")
        .arg(QDir::toNativeSeparators(folder), refusal);
}

bool TemplatesFolder::runStartupScript(RManager &manager, const QString &programFolder,
                                       QString *error)
{
    const RFramework::TrustedPath::Code code =
        RFramework::TrustedPath().readCode(programFolder + QStringLiteral("/console.py"));
    // Unlike a missing script, a refused one makes the call fail, so the caller can show why it
    // was not run.
    if (code.outcome == RFramework::TrustedPath::Code::Refused) {
        if (error)
            *error = tr("\"console.py\" was not run: %1.\n%2").arg(code.refusal, untrustedAdvice());
        return false;
    }
    // A missing or empty script is not an error; there is simply nothing to run.
    if (code.outcome == RFramework::TrustedPath::Code::Missing || code.content.isEmpty())
        return true;
    QString failure;
    if (manager.runPythonString(codeText(code.content), QStringLiteral("<console>"), failure))
        return true;
    if (error)
        *error = failure;
    return false;
}
