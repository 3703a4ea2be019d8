// Rights of a login from the accounts the console uploaded: a user's record
// names what it may do, so an edit applies from that user's next login.
#include "SimAdministration.h"

quint64 SimAdministration::loginRights(const QString &user, quint64 configured) const
{
    const QByteArray name = user.toUtf8();
    for (const RClientLib::RUser &record : users) {
        if (record.getAccountName() == name)
            return record.getAllowedRights() & ~record.getForbiddenRights();
    }
    return configured;
}
