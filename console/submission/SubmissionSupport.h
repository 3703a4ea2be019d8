#pragma once

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QString>

// Scoped helpers and template item rules the submission views share.
namespace SubmissionSupport {

// The template of an id for one scope, released at its end.
class HeldTemplate
{
public:
    HeldTemplate(const RTemplateEngine::RManager *manager, int id)
        : m_template(manager ? manager->getTemplate(id) : nullptr)
    {
    }
    ~HeldTemplate()
    {
        if (m_template)
            m_template->Release();
    }
    HeldTemplate(const HeldTemplate &) = delete;
    HeldTemplate &operator=(const HeldTemplate &) = delete;
    RTemplateEngine::RTemplate *get() const { return m_template; }
    RTemplateEngine::RTemplate *operator->() const { return m_template; }
    explicit operator bool() const { return m_template != nullptr; }

private:
    RTemplateEngine::RTemplate *m_template;
};

// The wait cursor over the application for one scope.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// The property type that edits a template item of the given type; -1 for a
// type no property edits.
int propertyTypeOfItem(int itemType);
// The settings key under which a file item's picker remembers its folder.
QString filePickerPathKey(int templateId, const QString &itemName);
// The leading number of a text, 0 without one.
double leadingNumber(const QString &text);
int leadingInteger(const QString &text);
// The integer part of a job's number text for a field that holds an int. A
// text that is no number reads as 0, "nan" too; a number past the int range
// ("inf", "1e999", "3e9") as the end of the range it passes, and the
// attribute named is told of on the submission log.
int integerPart(const QString &text, const QString &attribute);

} // namespace SubmissionSupport
