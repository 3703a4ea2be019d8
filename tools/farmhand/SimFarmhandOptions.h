#pragma once

#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>

// How the scripted farmhand runs: where it listens, the node it plays and
// how it behaves for tests.
struct SimFarmhandOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 9785;
    // Management password; empty: the node asks for none.
    QString password;
    // Reading settings and logs needs the password too, not only changes.
    bool protectReads = false;
    QString hostName = QStringLiteral("render0");
    quint32 seed = 1;
    int instances = 2;
    int processLogs = 12;
    int activityLogs = 3;
    // Names per list page and bytes per log chunk.
    int pageSize = 50;
    int chunkSize = 16384;
    // Codes on which the link is closed instead of answered.
    QSet<int> dropOn;
    bool verbose = false;

    static constexpr int MaxInstances = 512;
    static constexpr int MaxLogs = 10000;
    static constexpr int MaxChunkSize = 262144;

    // Reads the command line (the program name first). False with the
    // reason for bad options and for an address that is not loopback.
    bool parse(const QStringList &arguments, QString *error);
};
