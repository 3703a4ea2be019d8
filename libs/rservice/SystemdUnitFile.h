#pragma once

#include "RServiceManager.h"

#include <QByteArray>
#include <QString>

namespace RService {

// The unit file of a service installed by this layer. Every value is
// escaped for systemd's own parsing (specifiers, variables, quotes), so a
// path cannot add settings or arguments of its own.
class SystemdUnitFile
{
public:
    // The first line of every unit written here; remove() deletes only
    // files that carry it.
    static QByteArray marker();

    // False with the reason when a value cannot be written (a line break
    // or another control character, a relative program path).
    static bool compose(const ServiceDefinition &definition, const QString &wantedBy, QByteArray *text,
                        QString *reason);
    // Reads back what compose() wrote; false when the text is not one of ours.
    static bool parse(const QByteArray &text, ServiceDefinition *definition);

    // One word of an ExecStart line, quoted.
    static QString quoteWord(const QString &word);
    // Splits an ExecStart value into its words.
    static bool splitWords(const QString &line, QStringList *words);
};

} // namespace RService
