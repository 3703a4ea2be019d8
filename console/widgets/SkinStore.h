#pragma once

#include <QList>
#include <QSet>
#include <QString>

class QObject;
class skin;

// Builds the list of skins, composes the application style sheet and stores
// the user's skins as files named by the skin names in a "skins" folder.
// The folder is passed in, so the console (and tests) decide where it is.
class SkinStore
{
public:
    // How many skins are built in; they always come first in the list.
    static constexpr int builtInCount = 5;

    // The five built-in skins followed by one skin per plain file of the
    // folder (unsorted), each made a child of parent.
    static QList<skin *> loadSkins(const QString &skinsFolder, QObject *parent);

    // The first skin named preferredName, else the first skin; null for an
    // empty list.
    static skin *chooseCurrent(const QList<skin *> &skins, const QString &preferredName);

    // The shared sheet immediately followed by the skin's own sheet.
    static QString composeStyleSheet(const skin *current);
    // Sets the composed sheet on the application.
    static void applyStyleSheet(const skin *current);

    // Writes every user skin (from position builtInCount on) to its own file
    // and removes the files of skins that no longer exist. Each file is
    // written whole or not at all; stale files are removed only when every
    // write succeeded, so a failed save loses no skin. A skin whose name
    // cannot be a file name is not written and makes the result false.
    // Returns whether every user skin was stored. With ownFiles, only the
    // files named there (those the skins were read from or written to) are
    // ever removed, and afterwards it names the files now written.
    static bool saveUserSkins(const QString &skinsFolder, const QList<skin *> &skins,
                              QSet<QString> *ownFiles = nullptr);
    // The names of the user skins of a list, the files they came from.
    static QSet<QString> userSkinFiles(const QList<skin *> &skins);

    // Whether a skin name can be stored as a file of the skins folder: not
    // empty, not "." or "..", no path separator and no NUL.
    static bool isValidSkinName(const QString &name);

    // The "skins" folder inside a per-user folder.
    static QString skinsFolder(const QString &userDataFolder);

    static QString readResource(const QString &path);
};
