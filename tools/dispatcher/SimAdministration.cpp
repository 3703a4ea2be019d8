/*
 * Fills the scripted dispatcher's administration data with a starting set: one user per configured
 * account, two groups, empty directory settings, two repositories, one mailing list and the seeded
 * dispatcher configuration. Each list is cleared before it is refilled, so calling generate again
 * replaces the data instead of adding to it. Later uploads from the console overwrite these lists.
 */
#include "SimAdministration.h"

#include <rclientlib/RFarmConstants.h>

using namespace RClientLib;

void SimAdministration::generate(const QList<SimAccount> &accounts)
{
    users.clear();
    for (const SimAccount &account : accounts) {
        RUser user;
        // User ids start at 1 and follow the order of the accounts.
        user.setId(users.size() + 1);
        user.setAccountName(account.user.toUtf8());
        user.setAllowedRights(account.rights);
        // A user joins "admins" if its rights share any bit with AllRights; only an account with
        // none of those bits joins "artists".
        user.setGroups(account.rights & RClientLib::Rights::AllRights ? "admins" : "artists");
        users << user;
    }

    groups.clear();
    RGroup admins;
    admins.setId(1);
    admins.setGroupName("admins");
    admins.setAllowedRights(RClientLib::Rights::AllRights);
    RGroup artists;
    artists.setId(2);
    artists.setGroupName("artists");
    artists.setAllowedRights(Rights::ManageOwnJobs | Rights::DeleteOwnJobs | Rights::LockOwnJobs
                             | Rights::SendJobs | Rights::ReceiveJobs | Rights::ReceiveNodes);
    groups << admins << artists;

    directorySettings.clear();
    // Each setting is an empty entry, so the list always has exactly DirectorySettingsCount
    // entries.
    for (int i = 0; i < DirectorySettingsCount; ++i)
        directorySettings << QByteArray();

    repositories.clear();
    const char *const names[] = {"projects", "renders"};
    for (int i = 0; i < 2; ++i) {
        RRepository repository;
        repository.setId(i + 1);
        repository.setName(names[i]);
        repository.setWindowsSide(QByteArray("P:\\") + names[i]);
        repository.setLinuxSide(QByteArray("/mnt/") + names[i]);
        repository.setMacSide(QByteArray("/Volumes/") + names[i]);
        repositories << repository;
    }
    // With two repositories the next free id is 3, and a repositories upload can only raise it.
    nextRepositoryId = repositories.size() + 1;

    mailLists.clear();
    RMailList supervisors;
    supervisors.setId(1);
    supervisors.setName("supervisors");
    supervisors.setContent("lead@studio.invalid");
    mailLists << supervisors;

    configuration = seededConfiguration();
}
