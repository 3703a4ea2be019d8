/*
 * Turns a stored user name into its shown form; for example, "@directory@ops" becomes "ops(D)".
 */
#include "dlog.h"

dlog::dlog(QObject *parent) : QObject(parent) {}

QString dlog::userDisplayText(const QByteArray &user)
{
    static const QByteArray prefix("@directory@");
    if (user.startsWith(prefix))
        return QString::fromUtf8(user.mid(prefix.size())) + QStringLiteral("(D)");
    return QString::fromUtf8(user);
}
