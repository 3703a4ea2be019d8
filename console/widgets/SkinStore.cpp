/*
 * Keeps skins as style-sheet texts. Built-in skins come from resources, and user skins come from
 * the plain files of a folder, one skin per file, named by the file. loadSkins puts the built-ins
 * first. userSkinFiles and saveUserSkins rely on that order when they start at builtInCount.
 * composeStyleSheet puts the shared sheet before the current skin's sheet.
 */
#include "SkinStore.h"

#include "skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace {

struct BuiltInSkin
{
    const char *name;
    const char *resource;
};

// The array is sized by builtInCount, so more initialisers than that fail to compile. The names
// are marked for translation here and translated in loadSkins.
const BuiltInSkin builtInSkins[SkinStore::builtInCount] = {
    {QT_TRANSLATE_NOOP("skin", "Flat dark"), ":/Styles/rovane.qss"},
    {QT_TRANSLATE_NOOP("skin", "Silver"), ":/Styles/r7.qss"},
    {QT_TRANSLATE_NOOP("skin", "Dark"), ":/Styles/dark.qss"},
    {QT_TRANSLATE_NOOP("skin", "White"), ":/Styles/white.qss"},
    {QT_TRANSLATE_NOOP("skin", "Rovane 6"), ":/Styles/r6.qss"},
};

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty text. A missing resource therefore yields a skin
    // with an empty sheet, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString SkinStore::readResource(const QString &path)
{
    return readText(path);
}

QList<skin *> SkinStore::loadSkins(const QString &skinsFolder, QObject *parent)
{
    QList<skin *> skins;
    for (const BuiltInSkin &builtIn : builtInSkins) {
        auto *entry = new skin(parent);
        entry->setName(QCoreApplication::translate("skin", builtIn.name));
        entry->styleSheet = readText(QLatin1String(builtIn.resource));
        skins.append(entry);
    }

    const QDir folder(skinsFolder);
    // A missing folder lists no files, which leaves only the built-in skins. Hidden files are
    // loaded as skins too.
    const QFileInfoList files = folder.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : files) {
        auto *entry = new skin(parent);
        entry->setName(info.fileName());
        entry->styleSheet = readText(info.absoluteFilePath());
        skins.append(entry);
    }
    return skins;
}

skin *SkinStore::chooseCurrent(const QList<skin *> &skins, const QString &preferredName)
{
    for (skin *entry : skins) {
        if (entry->name == preferredName)
            return entry;
    }
    // With no match, this returns the first skin, which is the first built-in for a list from
    // loadSkins. An empty list gives nullptr.
    return skins.value(0, nullptr);
}

QString SkinStore::composeStyleSheet(const skin *current)
{
    QString sheet = readText(QStringLiteral(":/Styles/shared.qss"));
    // The skin's sheet comes last, so when two rules are equally specific, the skin's rule wins.
    if (current)
        sheet += current->styleSheet;
    return sheet;
}

void SkinStore::applyStyleSheet(const skin *current)
{
    qApp->setStyleSheet(composeStyleSheet(current));
}

bool SkinStore::isValidSkinName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

QString SkinStore::skinsFolder(const QString &userDataFolder)
{
    return QDir(userDataFolder).filePath(QStringLiteral("skins"));
}

QSet<QString> SkinStore::userSkinFiles(const QList<skin *> &skins)
{
    QSet<QString> names;
    for (int i = builtInCount; i < skins.size(); ++i)
        names.insert(skins.at(i)->name);
    return names;
}

bool SkinStore::saveUserSkins(const QString &skinsFolder, const QList<skin *> &skins,
                              QSet<QString> *ownFiles)
{
    QDir folder(skinsFolder);
    if (!folder.exists() && !QDir().mkpath(skinsFolder))
        return false;

    bool allWritten = true;
    bool refused = false;
    QSet<QString> kept;
    for (int i = builtInCount; i < skins.size(); ++i) {
        const skin *entry = skins.at(i);
        if (!isValidSkinName(entry->name)) {
            refused = true; // it would land outside the folder; no file to keep
            continue;
        }
        kept.insert(entry->name);
        // Two user skins with the same name write the same file, and the later skin's sheet is the
        // one that stays.
        QSaveFile file(folder.filePath(entry->name));
        if (!file.open(QIODevice::WriteOnly)) {
            allWritten = false;
            continue;
        }
        file.write(entry->styleSheet.toUtf8());
        if (!file.commit())
            allWritten = false;
    }
    // Returns before any file is removed, and leaves ownFiles unchanged.
    if (!allWritten)
        return false;

    // Files left over belong to skins that were deleted or renamed.
    const QFileInfoList files = folder.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    bool allRemoved = true;
    for (const QFileInfo &info : files) {
        if (kept.contains(info.fileName()))
            continue;
        // A file some other hand put there is not ours to remove.
        if (ownFiles && !ownFiles->contains(info.fileName()))
            continue;
        if (!QFile::remove(info.absoluteFilePath()))
            allRemoved = false;
    }
    if (ownFiles)
        *ownFiles = kept;
    // The removal pass still runs when a name was refused, but the result is false in that case.
    return allRemoved && !refused;
}
