#pragma once

#include <QByteArray>
#include <QStringList>

// The texts of the accounts exchange that the console writes itself.
namespace AccountsPayloads {

// The 24 directory settings, each followed by a line break; missing ones
// are empty, extra ones left out.
QByteArray settings(const QStringList &settings);

// The stored names of the users, comma-joined, a line break, the stored
// names of the groups.
QByteArray names(const QStringList &users, const QStringList &groups);

} // namespace AccountsPayloads
