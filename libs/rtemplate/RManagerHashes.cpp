/*
 * Converts the per-template MD5 and file-name records to and from a line-based text form and
 * compares them. m_hashes is filled from the held templates. marshallHashesMap writes a "hashes N"
 * header, then one tab-separated line per entry in UID order with a percent-encoded file name.
 * unmarshallHashesMap checks that form strictly and changes `map` only on full success.
 * calculateHashesDiffs compares a wanted map with the live templates, not with m_hashes.
 */
#include "RManager.h"
#include "RTemplate.h"

#include <QUrl>

// The text form of a hash map is described in HashesMapFormat.md.

namespace RTemplateEngine {

namespace {
const QByteArray kHeader("hashes");

bool isMd5(const QByteArray &text)
{
    // Only 32 lowercase hex digits pass; uppercase digits are rejected.
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// `error` is optional; the result is always false.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

void RManager::fillInternalHashesMap()
{
    // Rebuilt from scratch, so UIDs of templates no longer held drop out.
    m_hashes.clear();
    for (RTemplate *templ : m_templates)
        updateTemplateHash(templ);
}

void RManager::updateTemplateHash(const RTemplate *templ)
{
    if (!templ)
        return;
    // Replaces any earlier entry for the same UID.
    m_hashes.insert(templ->getID(),
                    RTemplateHash(templ->getID(), templ->getMd5Hash(), templ->getFileName()));
}

QByteArray RManager::marshallHashesMap(const RTemplateHashesMap &map)
{
    // Example: UIDs 3 and 7 give "hashes 2", then "3<TAB>md5<TAB>name" and "7<TAB>md5<TAB>name",
    // each line ending in a newline. Percent-encoding the UTF-8 name keeps tabs and newlines in it
    // from breaking the fields.
    QByteArray text = kHeader + ' ' + QByteArray::number(map.size()) + '\n';
    for (const RTemplateHash &hash : map) {
        text += QByteArray::number(hash.getUid()) + '\t' + hash.getMd5().toLatin1() + '\t'
                + QUrl::toPercentEncoding(hash.getFilename()) + '\n';
    }
    return text;
}

bool RManager::unmarshallHashesMap(const QByteArray &input, RTemplateHashesMap &map, QString *error)
{
    // Received payloads may carry a terminating zero byte.
    const int nul = input.indexOf('\0');
    const QByteArray text = nul >= 0 ? input.left(nul) : input;
    QList<QByteArray> lines = text.split('\n');
    // A final newline leaves one empty piece, which is dropped. Any other blank line counts as an
    // entry and fails the field check.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return fail(error, QStringLiteral("Empty template hashes"));

    const QList<QByteArray> header = lines.takeFirst().split(' ');
    bool ok = false;
    // The header must be exactly two space-separated words. "hashes 0" with no lines is a valid
    // empty map.
    const int count = header.size() == 2 ? header.at(1).toInt(&ok) : -1;
    if (header.value(0) != kHeader || !ok || count < 0)
        return fail(error, QStringLiteral("Not a template hashes text"));
    if (count != lines.size())
        return fail(error, QStringLiteral("Template hashes announce %1 entries but hold %2")
                               .arg(count)
                               .arg(lines.size()));

    RTemplateHashesMap result;
    for (int i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        const int uid = fields.size() == 3 ? fields.at(0).toInt(&ok) : 0;
        if (fields.size() != 3 || !ok)
            return fail(error, QStringLiteral("Template hashes entry %1 is malformed").arg(i + 1));
        if (!isMd5(fields.at(1)))
            return fail(error, QStringLiteral("Template hashes entry %1 has no valid MD5").arg(i + 1));
        const QByteArray name = QByteArray::fromPercentEncoding(fields.at(2));
        const QString fileName = QString::fromUtf8(name);
        // The round trip rejects decoded bytes that are not valid UTF-8 (they would not re-encode
        // identically), as well as empty names.
        if (fileName.isEmpty() || fileName.toUtf8() != name)
            return fail(error, QStringLiteral("Template hashes entry %1 has no valid file name").arg(i + 1));
        if (result.contains(uid))
            return fail(error, QStringLiteral("Template hashes list UID %1 twice").arg(uid));
        result.insert(uid, RTemplateHash(uid, QString::fromLatin1(fields.at(1)), fileName));
    }
    // Assigned only after every entry has passed, which keeps `map` unchanged on any failure.
    map = result;
    return true;
}

void RManager::calculateHashesDiffs(const RTemplateHashesMap &other, RTemplateHashesMap &toFetch,
                                    RTemplateHashesMap &toRemove) const
{
    toFetch.clear();
    toRemove.clear();
    for (const RTemplateHash &wanted : other) {
        RTemplate *held = m_templates.value(wanted.getUid(), nullptr);
        // A wanted UID that is missing here, or has a different MD5 or file name, is fetched
        // whole.
        if (!held || held->getMd5Hash() != wanted.getMd5() || held->getFileName() != wanted.getFilename())
            toFetch.insert(wanted.getUid(), wanted);
    }
    for (RTemplate *held : m_templates) {
        // Entries to remove are built from the live templates, so their MD5 and name are the
        // current ones.
        if (!other.contains(held->getID()))
            toRemove.insert(held->getID(),
                            RTemplateHash(held->getID(), held->getMd5Hash(), held->getFileName()));
    }
}

void RManager::deleteHashesMap(RTemplateHashesMap &map)
{
    map.clear();
}

} // namespace RTemplateEngine
