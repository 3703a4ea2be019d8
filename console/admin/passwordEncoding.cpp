/*
 * Hashes the account password for its stored form; the UTF-8 bytes stop at the first zero byte, so
 * "ab\0cd" encodes like "ab".
 */
#include "passwordEncoding.h"

#include <QCryptographicHash>

QByteArray encodePassword(const QString &password)
{
    static const QByteArray salt("Zt3mRoxYe7bHqc2WnsLd0A==");
    QByteArray bytes = password.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(bytes);
    hash.addData(salt);
    return hash.result().toHex().toUpper();
}
