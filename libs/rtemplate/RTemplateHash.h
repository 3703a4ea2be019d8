#pragma once

#include <QMap>
#include <QString>

namespace RTemplateEngine {

// What identifies the content of one template: its UID, the MD5 of its
// text (32 lower-case hex digits) and its file name.
class RTemplateHash
{
public:
    RTemplateHash() = default;
    RTemplateHash(int uid, const QString &md5, const QString &fileName)
        : m_uid(uid), m_md5(md5), m_fileName(fileName)
    {
    }
    int getUid() const { return m_uid; }
    QString getMd5() const { return m_md5; }
    QString getFilename() const { return m_fileName; }
    bool operator==(const RTemplateHash &other) const
    {
        return m_uid == other.m_uid && m_md5 == other.m_md5 && m_fileName == other.m_fileName;
    }
    bool operator!=(const RTemplateHash &other) const { return !(*this == other); }

private:
    int m_uid = -1;
    QString m_md5;
    QString m_fileName;
};

// Template hashes by UID, ordered by UID.
typedef QMap<int, RTemplateHash> RTemplateHashesMap;

} // namespace RTemplateEngine
