/*
 * Writes and reads back systemd unit files for services installed by this layer. compose() checks
 * every value first. It then quotes the program and each argument with quoteWord() into a single
 * ExecStart line and doubles '%' in the other settings. parse() accepts only text that begins with
 * marker(), and recovers the description, account, program and arguments, splitting ExecStart with
 * splitWords(). splitWords() undoes exactly what quoteWord() adds, so a definition written by
 * compose() reads back with the same program and arguments.
 */
#include "SystemdUnitFile.h"

#include <QFileInfo>

namespace RService {

namespace {
// Tab, line feed, every other code below 0x20, and DEL all count; a line feed inside a value would
// start a setting of its own in the unit file.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Specifiers ("%h") are expanded everywhere in a unit file.
QString escapeSpecifiers(QString text)
{
    return text.replace(QLatin1Char('%'), QLatin1String("%%"));
}

// Pairs are taken left to right, so "%%%%" gives "%%", while a lone "%" stays as it is.
QString unescapeSpecifiers(QString text)
{
    return text.replace(QLatin1String("%%"), QLatin1String("%"));
}
} // namespace

QByteArray SystemdUnitFile::marker()
{
    return QByteArrayLiteral("# Rovane farm service, installed by the Rovane warden.");
}

// Backslash and quote get a backslash, and dollar and percent are doubled; for example, 50%$"x
// becomes "50%%$$\"x" with the outer quotes.
QString SystemdUnitFile::quoteWord(const QString &word)
{
    QString quoted;
    quoted.reserve(word.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('$'))
            quoted += QLatin1Char('$'); // "$$" is a plain dollar sign
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// False only for a quoted word that is never closed; an empty or all-blank line gives true with no
// words. Inside quotes, "$$" or "%%" becomes one character; a bare word has only "%%" undone.
bool SystemdUnitFile::splitWords(const QString &line, QStringList *words)
{
    words->clear();
    int i = 0;
    const int n = line.size();
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        QString word;
        if (line.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line.at(i++);
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                // A backslash that is the last character of the line is kept as a plain backslash.
                if (c == QLatin1Char('\\') && i < n)
                    word += line.at(i++);
                else if ((c == QLatin1Char('$') || c == QLatin1Char('%')) && i < n && line.at(i) == c)
                    word += line.at(i++);
                else
                    word += c;
            }
            if (!closed)
                return false;
        } else {
            while (i < n && !line.at(i).isSpace())
                word += line.at(i++);
            word = unescapeSpecifiers(word);
        }
        words->append(word);
    }
    return true;
}

bool SystemdUnitFile::compose(const ServiceDefinition &definition, const QString &wantedBy, QByteArray *text,
                              QString *reason)
{
    // Each value that is written into a setting is checked here, before any text is built, so a
    // failure leaves *text untouched.
    QStringList values{definition.description, definition.program, definition.account};
    values += definition.arguments;
    for (const QString &value : qAsConst(values)) {
        if (hasControlCharacter(value)) {
            *reason = QStringLiteral("a value holds a line break or a control character");
            return false;
        }
    }
    if (!QFileInfo(definition.program).isAbsolute()) {
        *reason = QStringLiteral("the program path is not absolute");
        return false;
    }

    QStringList exec{quoteWord(definition.program)};
    for (const QString &argument : definition.arguments)
        exec << quoteWord(argument);

    QString unit;
    unit += QString::fromUtf8(marker()) + QLatin1Char('\n');
    unit += QStringLiteral("[Unit]\n");
    unit += QStringLiteral("Description=%1\n").arg(escapeSpecifiers(definition.description));
    unit += QStringLiteral("After=network-online.target\nWants=network-online.target\n\n");
    unit += QStringLiteral("[Service]\nType=simple\n");
    unit += QStringLiteral("ExecStart=%1\n").arg(exec.join(QLatin1Char(' ')));
    // The program's own folder, so /opt/farm/worker runs in /opt/farm.
    unit += QStringLiteral("WorkingDirectory=%1\n")
                .arg(escapeSpecifiers(QFileInfo(definition.program).absolutePath()));
    if (!definition.account.isEmpty())
        unit += QStringLiteral("User=%1\n").arg(escapeSpecifiers(definition.account));
    // wantedBy is written exactly as given, without the escaping the other values get.
    unit += QStringLiteral("\n[Install]\nWantedBy=%1\n").arg(wantedBy);
    *text = unit.toUtf8();
    return true;
}

bool SystemdUnitFile::parse(const QByteArray &text, ServiceDefinition *definition)
{
    if (!text.startsWith(marker()))
        return false;
    ServiceDefinition parsed;
    bool haveExec = false;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // An index of 0 or -1 means the line has no key before an '=', as with section headers and
        // blank lines, so it is skipped.
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The value is not trimmed. A key that appears twice keeps its last value.
        const QString value = line.mid(equals + 1);
        if (key == QLatin1String("Description")) {
            parsed.description = unescapeSpecifiers(value);
        } else if (key == QLatin1String("User")) {
            parsed.account = unescapeSpecifiers(value);
        } else if (key == QLatin1String("ExecStart")) {
            QStringList words;
            if (!splitWords(value, &words) || words.isEmpty())
                return false;
            parsed.program = words.takeFirst();
            parsed.arguments = words;
            haveExec = true;
        }
    }
    // Without an ExecStart line there is no program to return, so the text is rejected and
    // *definition is left unchanged.
    if (!haveExec)
        return false;
    // A unit file holds no service name, so the name the caller passed in is kept.
    parsed.name = definition->name;
    *definition = parsed;
    return true;
}

} // namespace RService
