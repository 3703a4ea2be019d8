#pragma once

#include "SimOptions.h"

#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>

#include <QByteArray>
#include <QList>
#include <QVector>

// The dispatcher's configuration records that the management dialogs edit:
// users and groups with the directory-server settings, path repositories,
// mailing lists and the dispatcher configuration. The users mirror the
// login accounts by name and rights; passwords never leave the login check.
class SimAdministration
{
public:
    static constexpr int DirectorySettingsCount = 24;

    void generate(const QList<SimAccount> &accounts);
    // The configuration a fresh dispatcher of the scripted farm holds.
    static RClientLib::RDispatcherConfiguration seededConfiguration();

    QVector<RClientLib::RUser> users;
    QVector<RClientLib::RGroup> groups;
    QList<QByteArray> directorySettings;
    QVector<RClientLib::RRepository> repositories;
    int nextRepositoryId = 1;
    QVector<RClientLib::RMailList> mailLists;
    RClientLib::RDispatcherConfiguration configuration;
    // Platform code of the dispatcher's machine (1 Windows, 2 Linux).
    int dispatcherPlatform = 2;
    // Texts sent after the readable records of a download: records a
    // console must survive.
    QList<QByteArray> unreadableMailLists;
    QList<QByteArray> unreadableRepositories;
};
