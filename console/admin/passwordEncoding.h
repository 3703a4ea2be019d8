#pragma once

#include <QByteArray>
#include <QString>

// The stored form of an account password: the SHA-1 of the UTF-8 password
// (up to its first zero byte) followed by the fixed salt, as 40 upper-case
// hexadecimal digits. Every console and the dispatcher agree on it.
QByteArray encodePassword(const QString &password);
