// Shows the accounts editor over a few built-in and directory accounts and
// saves a picture of it. With "rights" as second argument it shows a user's
// details dialog instead; with "admin-rights", the built-in administrator's,
// whose rights are shown but cannot be changed.
// Usage: users_editor_screenshot output.png [rights|admin-rights]
#include <admin/ConfigureUsers.h>
#include <admin/rightsMask.h>
#include <admin/userRights.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <IconLoader.h>

#include <QApplication>
#include <QIcon>
#include <QListWidget>

using RClientLib::RGroup;
using RClientLib::RUser;

namespace {

// Every sample account belongs to the "Artists" group.
RUser shotUser(int id, const QByteArray &name, unsigned long long allowed)
{
    RUser user;
    user.setId(id);
    user.setAccountName(name);
    user.setAllowedRights(allowed);
    user.setGroups("Artists");
    return user;
}

RGroup shotGroup(int id, const QByteArray &name)
{
    RGroup group;
    group.setId(id);
    group.setGroupName(name);
    return group;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: users_editor_screenshot <output.png> [rights]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    Screenshot::applySkin(app, QStringLiteral("Flat dark"));

    // The fourth group carries the "@directory@" prefix, so it counts as imported from the
    // directory rather than built in.
    QList<RGroup> groups{shotGroup(1, "Administrators"), shotGroup(2, "Artists"), shotGroup(3, "Wranglers"),
                         shotGroup(4, "@directory@Lighting")};
    // Only the "admin-rights" argument selects the built-in administrator, and "rights" alone
    // picks the ordinary account.
    const bool builtInAdmin = argc > 2 && qstrcmp(argv[2], "admin-rights") == 0;
    if (argc > 2 && (qstrcmp(argv[2], "rights") == 0 || builtInAdmin)) {
        // The ordinary account holds the new-user default plus bit 0x10000, while the
        // administrator holds all rights.
        RUser user = builtInAdmin ? shotUser(1, "admin", rights::AllRights)
                           : shotUser(5, "maria", rights::NewUserDefault | 0x10000);
        if (!builtInAdmin)
            user.setEMailAddress("maria@example.local");
        // The dialog gets pointers into groups, so that list must not grow or shrink while the
        // dialog is in use.
        QList<RGroup *> offered;
        for (RGroup &group : groups)
            offered << &group;
        userRights dialog(true, false);
        dialog.setGroups(offered);
        dialog.loadUser(&user);
        // No repositories are offered.
        dialog.setRepositories(nullptr);
        return Screenshot::showAndGrab(app, dialog, output);
    }

    ConfigureUsers editor(nullptr);
    QIcon admin, user;
    IconLoader::loadIcon(true, admin, QStringLiteral("Users/"), QStringLiteral("users/admin"));
    IconLoader::loadIcon(true, user, QStringLiteral("Users/"), QStringLiteral("users/user"));
    editor.setIcons(admin, user);
    // The last account carries the directory prefix, so the built-in list shows the other five and
    // that account goes to the directory list.
    editor.setUsers({shotUser(1, "admin", rights::AllRights), shotUser(2, "alice", rights::NewUserDefault),
                     shotUser(3, "bob", rights::NewUserDefault), shotUser(4, "render-wrangler", 0x30000),
                     shotUser(5, "maria", rights::NewUserDefault),
                     shotUser(6, "@directory@jdoe", rights::NewUserDefault)});
    editor.setGroups(groups);
    // This needs at least two rows in the built-in list, because item returns null for a missing
    // row and the call would then crash.
    editor.findChild<QListWidget *>(QStringLiteral("usersList"))->item(1)->setSelected(true);
    return Screenshot::showAndGrab(app, editor, output);
}
