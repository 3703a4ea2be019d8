#pragma once

#include <QString>

namespace RService {

// Names and addresses that the network announces go to the dispatcher as
// lines of their own and onto the screen: only plain ones are taken.

// A host name of letters, digits and hyphens in dot-separated labels of at
// most 63 characters, 253 in all (no label starts or ends with a hyphen).
bool isValidHostName(const QString &name);

// The IPv4 address written in four decimal parts ("10.0.0.7"), as
// 32 bits; false for anything else, shortened or hexadecimal forms
// included.
bool parseIpv4Address(const QString &text, quint32 &address);
bool isValidIpv4Address(const QString &text);

} // namespace RService
