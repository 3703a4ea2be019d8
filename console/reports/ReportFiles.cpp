/*
 * Shared file steps of the report views: save and open dialogs that start in the folder last used
 * under a key kept in the application's settings, extension rules, and writing through QSaveFile,
 * which replaces the target on commit. exportTextFile chains dialog, extension, wait cursor and
 * write, and hands the outcome back for the caller to report. exportTextFileOrWarn runs the same
 * chain and shows the warning box itself.
 */
#include "ReportFiles.h"

#include <rframework/OwnerOnlyFile.h>

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace ReportFiles {

namespace {
QString settingsKey(const QString &key)
{
    return QStringLiteral("fileSelectorsCaches/") + key;
}
} // namespace

QString lastFolder(const QString &key)
{
    return QSettings().value(settingsKey(key)).toString();
}

void rememberFolder(const QString &key, const QString &chosen)
{
    const QFileInfo info(chosen);
    // A chosen file stores its folder, e.g. /tmp/report.txt stores /tmp; a chosen folder is stored
    // as is.
    QSettings().setValue(settingsKey(key), info.isDir() ? chosen : info.absolutePath());
}

namespace {
using FileDialog = QString (*)(QWidget *, const QString &, const QString &, const QString &, QString *,
                               QFileDialog::Options);

QString askFileName(FileDialog dialog, const char *title, QWidget *parent, const QString &key,
                    const QString &filter)
{
    // Callers only mark the title for translation; it is translated here in the ReportFiles
    // context. An empty remembered folder leaves the start folder to the dialog.
    const QString name = dialog(parent, QCoreApplication::translate("ReportFiles", title), lastFolder(key),
                                filter, nullptr, QFileDialog::Options());
    // A cancelled dialog returns an empty name and keeps the remembered folder.
    if (!name.isEmpty())
        rememberFolder(key, name);
    return name;
}
} // namespace

QString askSaveFileName(QWidget *parent, const QString &key, const QString &filter)
{
    return askFileName(&QFileDialog::getSaveFileName, QT_TRANSLATE_NOOP("ReportFiles", "Choose a filename..."),
                       parent, key, filter);
}

QString askOpenFileName(QWidget *parent, const QString &key, const QString &filter)
{
    return askFileName(&QFileDialog::getOpenFileName, QT_TRANSLATE_NOOP("ReportFiles", "Pick a file..."), parent,
                       key, filter);
}

QString withExtension(const QString &name, const QString &extension, AddExtension rule)
{
    // ToABareName keeps any suffix, so log.csv stays and log becomes log.txt; the other rule is
    // case-sensitive, so a.XML becomes a.XML.xml.
    const bool has = rule == AddExtension::ToABareName ? !QFileInfo(name).suffix().isEmpty()
                                                       : name.endsWith(extension, Qt::CaseSensitive);
    return has ? name : name + extension;
}

QString htmlCell(const QString &text)
{
    return text.toHtmlEscaped();
}

WriteResult writeTextFile(const QString &name, const std::function<bool(QIODevice &)> &write,
                          QString *error)
{
    QSaveFile file(name);
    // A file whose folder takes no temporary file is written in place.
    file.setDirectWriteFallback(true);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return WriteResult::NotOpened;
    }
    const bool written = write(file);
    // The error text is taken before cancelWriting, which discards the pending file.
    if (!written || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return WriteResult::NotWritten;
    }
    return WriteResult::Written;
}

Export exportTextFile(QWidget *parent, const QString &key, const QString &filter,
                      const QString &extension, AddExtension rule,
                      const std::function<bool(QIODevice &)> &write)
{
    Export done;
    const QString chosen = askSaveFileName(parent, key, filter);
    // A cancelled dialog returns the Export as constructed, with no name.
    if (chosen.isEmpty())
        return done;
    done.name = withExtension(chosen, extension, rule);
    // The wait cursor covers only the writing, not the dialog, and is restored when the function
    // returns.
    WaitCursor cursor;
    done.result = writeTextFile(done.name, write, &done.error);
    return done;
}

void exportTextFileOrWarn(QWidget *parent, const QString &key, const QString &filter,
                          const QString &extension, const std::function<bool(QIODevice &)> &write)
{
    const Export done =
        exportTextFile(parent, key, filter, extension, AddExtension::UnlessItEndsWithIt, write);
    if (done.failed())
        QSkinnedMessageBox::warning(parent, RovaneTexts::title(),
                                    QCoreApplication::translate("ReportFiles", "Cannot write file %1:\n%2.")
                                        .arg(done.name, done.error));
}

} // namespace ReportFiles

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    // The guard lets restore be called early without the destructor popping the override cursor a
    // second time.
    if (!m_set)
        return;
    m_set = false;
    QApplication::restoreOverrideCursor();
}
