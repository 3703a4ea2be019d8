/*
 * Keeps an INI-style file as a list of lines that hold their original text, so comments, blank
 * lines, order and key spelling survive a rewrite. Each line also records its kind and the section
 * above it, and entries record their trimmed key and value. Lookups match section and key ignoring
 * case and take the first match. setValue edits a line in place or inserts one, and save writes
 * text() through a QSaveFile limited to the owner.
 */
#include "CRConfigManager.h"
#include "OwnerOnlyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <sys/stat.h>
#include <unistd.h>

namespace RFramework {

namespace {
// 4 << 20 is 4194304 bytes (4 MiB); a larger file is treated as unreadable instead of loaded.
constexpr qint64 kMaxFileSize = 4 << 20;

// Section and key names match ignoring case, so "[Database]" and "[database]" are one section.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Refused in names and values because text() ends each line with a break, so a break inside one
// would split the entry on the next load.
bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A '=' in a key would move the split: key "a=b" with value 1 is written "a=b=1" and read back as
// key "a". Brackets could turn the written line into a header.
bool isValidName(const QString &name)
{
    if (name.trimmed().isEmpty() || hasLineBreak(name))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('='))
            return false;
    }
    return true;
}

// Takes the bytes as UTF-8 only when no sequence is invalid or cut off at the end; otherwise each
// byte becomes one Latin-1 character. Since text() always encodes UTF-8, a Latin-1 file is saved
// back as UTF-8.
QString decode(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes);
}
} // namespace

void CRConfigManager::clear()
{
    m_lines.clear();
    m_loadedPath.clear();
    m_readable = true;
    m_crlf = false;
    m_bom = false;
}

bool CRConfigManager::load(const QString &path)
{
    clear();
    m_loadedPath = QFileInfo(path).absoluteFilePath();
    QFile file(path);
    // A missing file loads as an empty document and succeeds, so a later save to this path creates
    // it.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        m_error = file.size() > kMaxFileSize ? QStringLiteral("%1 is too large").arg(path) : file.errorString();
        m_readable = false;
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        m_readable = false;
        return false;
    }
    // The three marker bytes are dropped before decoding, and text() puts them back in front.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    // One CRLF anywhere makes text() end every line with CRLF.
    m_crlf = bytes.contains("\r\n");
    QStringList texts = decode(bytes).split(QLatin1Char('\n'));
    // For example, "a=1\nb=2\n" splits into "a=1", "b=2" and "", and the empty piece is dropped;
    // text() then restores exactly one final break, and a file without one gains it.
    if (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast(); // the final line break
    QString section;
    for (QString text : qAsConst(texts)) {
        // Every carriage return ending a line goes, not only the one of a
        // CRLF break: one kept would be written before the break and read
        // back as a CRLF file.
        while (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        Line line;
        line.text = text;
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            line.kind = Line::Section;
            // The header line itself takes the new name, so sectionEnd counts it. "[ Main ]" gives
            // "Main", and lines before any header keep an empty section, which setValue never
            // accepts.
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
        } else if (!trimmed.startsWith(QLatin1Char('#')) && !trimmed.startsWith(QLatin1Char(';'))
                   && trimmed.indexOf(QLatin1Char('=')) > 0) {
            // An entry needs a '=' after position 0 and no leading '#' or ';'. " port = 5432 "
            // gives key "port" and value "5432", while "=x" and "#a=1" keep only their text.
            const int equals = trimmed.indexOf(QLatin1Char('='));
            line.kind = Line::Entry;
            line.key = trimmed.left(equals).trimmed();
            line.value = trimmed.mid(equals + 1).trimmed();
        }
        line.section = section;
        m_lines.append(line);
    }
    return true;
}

// The first match wins, so value() and setValue() ignore a repeated key further down.
int CRConfigManager::findEntry(const QString &section, const QString &key) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Line::Entry && sameName(line.section, section) && sameName(line.key, key))
            return i;
    }
    return -1;
}

// Where a new key of the section goes: after the section's last entry (of
// its last block when it appears more than once); -1 when there is none.
int CRConfigManager::sectionEnd(const QString &section) const
{
    int end = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (!sameName(line.section, section))
            continue;
        // Blank and comment lines do not move the end: for "[A]", "x=1", "", "[B]",
        // sectionEnd("a") is 2, so a new key goes before the blank line.
        if (line.kind == Line::Section || line.kind == Line::Entry)
            end = i + 1;
    }
    return end;
}

bool CRConfigManager::contains(const QString &section, const QString &key) const
{
    return findEntry(section, key) >= 0;
}

QString CRConfigManager::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int index = findEntry(section, key);
    return index >= 0 ? m_lines.at(index).value : defaultValue;
}

bool CRConfigManager::setValue(const QString &section, const QString &key, const QString &value)
{
    if (!isValidName(section) || !isValidName(key) || hasLineBreak(value))
        return false;
    const QString name = section.trimmed();
    const QString trimmedKey = key.trimmed();
    const QString trimmedValue = value.trimmed();
    const int index = findEntry(name, trimmedKey);
    if (index >= 0) {
        Line &line = m_lines[index];
        if (line.value == trimmedValue)
            return true;
        // Keep the key as the file spells it, with its spacing.
        const int equals = line.text.indexOf(QLatin1Char('='));
        int space = equals + 1;
        while (space < line.text.size() && line.text.at(space).isSpace())
            ++space;
        // Keeps everything up to and including the spaces after '=', so "Port = 5432" set to 6000
        // becomes "Port = 6000".
        line.text = line.text.left(space) + trimmedValue;
        line.value = trimmedValue;
        return true;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.section = name;
    entry.key = trimmedKey;
    entry.value = trimmedValue;
    entry.text = trimmedKey + QLatin1Char('=') + trimmedValue;
    const int end = sectionEnd(name);
    if (end >= 0) {
        entry.section = m_lines.at(end - 1).section;
        m_lines.insert(end, entry);
        return true;
    }
    // Adds a blank separator unless the document is empty or already ends with a blank line; the
    // blank line belongs to the previous section, but sectionEnd does not count it.
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty()) {
        Line blank;
        blank.section = m_lines.last().section;
        m_lines.append(blank);
    }
    Line header;
    header.kind = Line::Section;
    header.section = name;
    header.text = QLatin1Char('[') + name + QLatin1Char(']');
    m_lines.append(header);
    m_lines.append(entry);
    return true;
}

QByteArray CRConfigManager::text() const
{
    const QString newline = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Line &line : m_lines)
        text += line.text + newline;
    QByteArray bytes = text.toUtf8();
    if (m_bom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

QStringList CRConfigManager::sections() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Section && !names.contains(line.section, Qt::CaseInsensitive))
            names.append(line.section);
    }
    return names;
}

bool CRConfigManager::save(const QString &path)
{
    m_error.clear();
    const QFileInfo target(path);
    // Compares absolute paths, so only the path that failed to load is refused.
    if (!m_readable && target.absoluteFilePath() == m_loadedPath) {
        // Writing now would drop everything the file holds that could not be read.
        m_error = QStringLiteral("%1 could not be read, so it is not written over").arg(path);
        return false;
    }
    struct stat previous;
    // Stat runs before QSaveFile replaces the file, to learn its owner and group.
    const bool replacing = ::stat(QFile::encodeName(path).constData(), &previous) == 0;

    // The dispatcher's file holds the database password: owner only, from
    // the moment the new content has a file.
    QSaveFile file(path);
    if (!openOwnerOnly(file, QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // Limits the temporary file to owner read and write through its descriptor, before any content
    // is written.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        m_error = QStringLiteral("cannot restrict the permissions of %1").arg(path);
        file.cancelWriting();
        return false;
    }
    // A service that reads the file as its own account keeps reading it.
    if (replacing && ::geteuid() == 0 && (previous.st_uid != ::geteuid() || previous.st_gid != ::getegid())) {
        if (::fchown(file.handle(), previous.st_uid, previous.st_gid) != 0) {
            m_error = QStringLiteral("cannot keep the owner of %1").arg(path);
            file.cancelWriting();
            return false;
        }
    }
    const QByteArray bytes = text();
    // On a short write or a failed commit the existing file stays as it was, since QSaveFile
    // replaces it only at commit.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool LoadConfigFile(CRConfigManager &manager, const QString &path)
{
    return manager.load(path);
}

QString GetConfigValue(const CRConfigManager &manager, const QString &section, const QString &key,
                       const QString &defaultValue)
{
    return manager.value(section, key, defaultValue);
}

bool SetConfigValue(CRConfigManager &manager, const QString &section, const QString &key, const QString &value)
{
    return manager.setValue(section, key, value);
}

bool SaveConfigFile(CRConfigManager &manager, const QString &path)
{
    return manager.save(path);
}

} // namespace RFramework
