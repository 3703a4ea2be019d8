// A user skin file: it loads as a skin after the built-in ones, its sheet
// composes, and saved again it loads back the same.
#include "FuzzTarget.h"

#include <widgets/SkinStore.h>
#include <widgets/skin.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

// Writes the input as a file named Night in a fresh skins folder. The loaded list must then hold
// the built-in skins plus exactly this one, last, named after its file.
ROVANE_FUZZ_TARGET(skins)
{
    QTemporaryDir dir;
    fuzzCheck(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("skins"));
    fuzzCheck(QDir().mkpath(folder));
    {
        QFile file(folder + QStringLiteral("/Night"));
        fuzzCheck(file.open(QIODevice::WriteOnly));
        fuzzCheck(file.write(input) == input.size());
    }
    QObject owner;
    const QList<skin *> skins = SkinStore::loadSkins(folder, &owner);
    // The user skin is loaded whatever its bytes are. None is dropped for bad content.
    fuzzCheck(skins.size() == SkinStore::builtInCount + 1);
    skin *user = skins.last();
    fuzzCheck(user->name == QLatin1String("Night"));
    fuzzCheck(SkinStore::chooseCurrent(skins, QStringLiteral("Night")) == user);
    const QString sheet = SkinStore::composeStyleSheet(user);
    // The composed sheet ends with the user skin's own sheet, so its rules come after everything
    // composed before them.
    fuzzCheck(sheet.endsWith(user->styleSheet));

    const QString copy = dir.filePath(QStringLiteral("copy"));
    fuzzCheck(QDir().mkpath(copy));
    // The whole list, built-ins included, goes to the save. The reload must come back with the
    // same count, and with the user skin still last.
    fuzzCheck(SkinStore::saveUserSkins(copy, skins));
    QObject againOwner;
    const QList<skin *> again = SkinStore::loadSkins(copy, &againOwner);
    fuzzCheck(again.size() == skins.size());
    fuzzCheck(again.last()->name == user->name);
    fuzzCheck(again.last()->styleSheet == user->styleSheet);
}
