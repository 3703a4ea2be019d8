/*
 * Adapts the manager to the farm client library's records. Each RStringRef overload runs its
 * QString counterpart and always stores the message as UTF-8, even when it is empty. The job check
 * adds a mandatory-field test to the UID-and-logic check.
 */
#include "RManager.h"
#include "RTemplate.h"
#include "RTemplateItem.h"

#include <rclientlib/RJob.h>
#include <rclientlib/RStringRef.h>

// The manager's operations on the farm object library's records.

namespace RTemplateEngine {

RTemplate *RManager::parsePython(const QString &text, const QString &fileName, bool replaceExisting,
                                 RClientLib::RStringRef &error, bool keep)
{
    QString message;
    RTemplate *templ = parsePython(text, fileName, replaceExisting, message, keep);
    // Written in every case, so on success any earlier text in `error` is replaced by the empty
    // message.
    error.setString(message.toUtf8());
    return templ;
}

bool RManager::runPythonString(const QString &code, const QString &sourceName, RClientLib::RStringRef &error)
{
    QString message;
    const bool ok = runPythonString(code, sourceName, message);
    error.setString(message.toUtf8());
    return ok;
}

bool RManager::validateJobSubmission(const RClientLib::RJob &job, QString &error) const
{
    error.clear();
    if (!validateJobSubmission(job.getTemplateID(), job.getPacketType(), error))
        return false;
    // Cannot be null here, because the check above found this UID in the same map.
    RTemplate *templ = m_templates.value(job.getTemplateID(), nullptr);
    for (RTemplateItem *item : templ->getSubmissionItems()) {
        if (!item->getIsMandatory())
            continue;
        QByteArray value;
        bool state = false;
        // Mandatory fields are looked up under their mapped job attribute, not under the item's
        // own name.
        const QByteArray attribute = templ->resolveMappingToJob(item->getName()).toUtf8();
        const bool present = job.attributeGetString(attribute, value, &state);
        // Items that cannot be switched on and off are always checked; switchable ones only when
        // the attribute's state flag is set. A present attribute with an empty value counts as
        // empty.
        const bool active = !item->getIsActivable() || state;
        if (active && (!present || value.isEmpty())) {
            error = QStringLiteral("The mandatory field \"%1\" is empty").arg(item->getDescription());
            return false;
        }
    }
    return true;
}

bool RManager::validateJobSubmission(const RClientLib::RJob &job, RClientLib::RStringRef &error) const
{
    QString message;
    const bool ok = validateJobSubmission(job, message);
    error.setString(message.toUtf8());
    return ok;
}

} // namespace RTemplateEngine
