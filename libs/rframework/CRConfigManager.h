#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace RFramework {

// The configuration file of a farm service ("fh.conf", "dispatcher.conf"):
// "[Section]" lines followed by "key=value" lines. Everything the file holds
// besides the values set here (comments, blank lines, unknown sections and
// keys, their order and spelling) is written back as it was read. Sections
// and keys match without regard to letter case. Files are UTF-8; a file that
// is not is read as Latin-1 and written back as UTF-8.
class CRConfigManager
{
public:
    // Replaces the contents with the file's. A missing file gives an empty
    // configuration and true; an unreadable one gives false, and save()
    // then refuses to write over it until a load succeeds.
    bool load(const QString &path);
    // Whether the last load() read the file it was given (or found none).
    bool isLoaded() const { return m_readable; }

    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    bool contains(const QString &section, const QString &key) const;
    // False (and nothing changes) when the section or key is empty or holds
    // '[', ']', '=' or a line break, or the value holds a line break.
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Writes the whole file at once (a crash leaves the old or the new file,
    // never a part), readable and writable by its owner only; a file that is
    // replaced keeps its owner where the program may set it. False with the
    // reason in errorString() when it cannot be written.
    bool save(const QString &path);
    QString errorString() const { return m_error; }

    // The file's text as save() would write it.
    QByteArray text() const;
    QStringList sections() const;
    void clear();

private:
    struct Line
    {
        enum Kind { Other, Section, Entry } kind = Other;
        QString text;    // the line as read, or as rewritten
        QString section; // the section it belongs to
        QString key;     // for entries
        QString value;
    };
    int findEntry(const QString &section, const QString &key) const;
    int sectionEnd(const QString &section) const;

    QList<Line> m_lines;
    QString m_loadedPath;
    QString m_error;
    bool m_readable = true;
    bool m_crlf = false;
    bool m_bom = false;
};

// The framework's calls over a configuration manager.
bool LoadConfigFile(CRConfigManager &manager, const QString &path);
QString GetConfigValue(const CRConfigManager &manager, const QString &section, const QString &key,
                       const QString &defaultValue);
bool SetConfigValue(CRConfigManager &manager, const QString &section, const QString &key, const QString &value);
bool SaveConfigFile(CRConfigManager &manager, const QString &path);

} // namespace RFramework
