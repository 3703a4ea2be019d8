#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QObject;
class consolePreferences;
class skin;

// What the preferences dialog edits and reads, handed in by whoever opens
// it (the console, or a test). The record, the skins list and the current
// skin are always set and outlive the dialog; the models may be null.
struct PreferencesContext
{
    consolePreferences *preferences = nullptr;
    // The console's skins (five built-in ones first) and the one in force.
    QList<skin *> *skins = nullptr;
    skin **currentSkin = nullptr;
    // The parent of skins the dialog adds.
    QObject *skinsOwner = nullptr;
    // Templates (column 0 the id, column 1 the name) and the sorted pools
    // (column 1 the name), for the defaults of new jobs.
    QAbstractItemModel *templates = nullptr;
    QAbstractItemModel *pools = nullptr;
    // A page icon of the skin's "LocalPrefs/" group; may be unset.
    std::function<QIcon(const QString &name)> pageIcon;
    // Puts the current skin in force on the whole application.
    std::function<void()> applyStyleSheet;
};
