#pragma once

#include "SimFarm.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// One account the scripted dispatcher accepts. The login result lets a test
// ask for any reply: 0 accepted, 2 guest, 3 wrong name or password, 4
// directory server down.
struct SimAccount
{
    QString user;
    QString password;
    quint64 rights = 0;
    int result = 0;
    bool directoryBypassed = false;
    bool passwordChangeLocked = false;

    // "user:password:rights[:result[:bypassed[:locked]]]", rights in decimal
    // or 0x hexadecimal.
    static bool parse(const QString &text, SimAccount *account, QString *error);
};

struct SimDispatcherOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    bool allowRemote = false;
    quint16 port = 9781;
    quint16 managementPort = 9785;
    QList<SimAccount> accounts;
    // Unknown user names log in as guests with these rights when set.
    bool guestLogins = false;
    quint64 guestRights = 0;
    int protocolVersion = 862;
    SimFarmSettings farm;
    int templates = 4;
    QString templatesFolder;
    double rate = 0;   // live changes per second; 0 = a still farm
    int statsInterval = 5;   // seconds between live statistics samples; 0 = none
    bool verbose = false;

    // Reads the command line (the program name first). False with the reason
    // for bad options, and for a non-loopback address without --allow-remote.
    bool parse(const QStringList &arguments, QString *error);
};
