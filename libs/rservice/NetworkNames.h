#pragma once

#include <QString>

namespace RService {

// Names and addresses that the network announces go to the dispatcher as
// lines of their own and onto the screen: only plain ones are taken.

// A host name of letters, digits and hyphens in dot-separated labels of at
// most 63 characters, 253 in all (no label starts or ends with a hyphen).
bool isValidHostName(const QString &name);

// The IPv4 address written in four parts of at most three digits
// ("10.0.0.7"), as 32 bits: the address the system's resolver reaches with
// that text, which reads a part with a leading zero as octal ("010" is 8).
// False for anything else, shortened or hexadecimal forms included.
bool parseIpv4Address(const QString &text, quint32 &address);
bool isValidIpv4Address(const QString &text);
// The address a machine announced as the plain text of the address it
// reaches ("010.000.000.001" gives "8.0.0.1"); empty when it is no such
// address or the unspecified or broadcast address, which reach no machine.
QString machineIpv4Address(const QString &text);

// A share name from the network that can be shown, chosen and typed in a
// drive mapping: at most 80 printable characters, from valid UTF-8, none of
// the mapping's separators (\ / : * ? " < > | #), no control or
// direction-changing character, no blank at either end.
bool isValidShareName(const QString &name);

} // namespace RService
