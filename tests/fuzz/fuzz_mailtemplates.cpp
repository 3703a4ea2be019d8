// The dispatcher's mail templates as they arrive (base64 in the
// configuration record): decoding never fails, the tag check never breaks,
// and a text encoded decodes to itself.
#include "FuzzTarget.h"

#include <dispconfig/MailTemplates.h>

ROVANE_FUZZ_TARGET(mailtemplates)
{
    const QString decoded = MailTemplates::decode(input);
    fuzzCheck(MailTemplates::decode(MailTemplates::encode(decoded)) == decoded);
    // The raw bytes as a template the user typed.
    const QString typed = QString::fromUtf8(input);
    fuzzCheck(MailTemplates::decode(MailTemplates::encode(typed)) == typed);
    for (int index = -1; index <= MailTemplates::Count; ++index) {
        const QStringList found = MailTemplates::problems(index, typed);
        for (const QString &problem : found)
            fuzzCheck(!problem.isEmpty());
        (void)MailTemplates::problems(index, decoded);
    }
    // The built-in texts have nothing wrong with them.
    const int index = input.isEmpty() ? 0 : int(quint8(input.at(0))) % MailTemplates::Count;
    fuzzCheck(MailTemplates::problems(index, MailTemplates::defaultText(index)).isEmpty());
}
