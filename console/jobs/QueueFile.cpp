/*
 * Saves and loads the queue cache as an XML document. Writing goes through QueueFileWriter, which
 * opens a save file readable only by its owner, gathers the header, each job element and the
 * trailer in a buffer written out about a megabyte at a time, and replaces the target only on
 * commit; writeQueueFile feeds it jobs children first. Reading opens the path only when it is the
 * user's own regular file, maps or reads its bytes once and tries QueueScanner, a single pass that
 * accepts only the exact layout the writers produce. On any refusal the jobs the scanner made are
 * released and the same bytes go to the stream reader, which also supplies the error text.
 */
#include "QueueFile.h"

#include "JobFiles.h"
#include "JobXml.h"
#include "XmlValueCodec.h"
#include "chunk.h"
#include "job.h"

#include <rframework/FileDescriptor.h>
#include <rframework/OwnerOnlyFile.h>
#include <rframework/XmlEnvelope.h>

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace XmlValueCodec;

namespace {

// Bytes gathered before they go to the file.
constexpr int WriteChunk = 1 << 20;

// ---- writing ------------------------------------------------------------------

bool writeAll(QSaveFile &file, QByteArray &pending)
{
    // The buffer is emptied whether or not the write took all of it, so a failed write is never
    // retried; flush records the failure instead.
    const bool written = file.write(pending) == pending.size();
    pending.clear();
    return written;
}

// Children first, then the job itself, without recursion (the order of the
// stream writer's jobs document).
template <class Visit>
void forEachInTreeOrder(const QList<job *> &jobs, Visit visit)
{
    // Each step is a job with the index of its next child to descend into; a job is visited only
    // after all its children. For A with children B and C: push A, push B, pop and visit B, push
    // C, pop and visit C, pop and visit A, giving B, C, A.
    struct Step
    {
        const job *item;
        int next;
    };
    QVector<Step> stack;
    for (const job *top : jobs) {
        stack.append({top, 0});
        while (!stack.isEmpty()) {
            Step &step = stack.last();
            if (step.next < step.item->children().size()) {
                const job *child = step.item->children().at(step.next++);
                stack.append({child, 0});
            } else {
                const job *item = step.item;
                stack.removeLast();
                // A visitor returning false ends the whole walk, including the top-level jobs not
                // reached yet.
                if (!visit(item))
                    return;
            }
        }
    }
}

// ---- reading ------------------------------------------------------------------

// One pass over the document's bytes in the layout the writers produce.
// Anything else (a comment, CDATA, an unknown element or entity, text that
// XML would normalise, a broken document) stops it: `refused` is set and
// the stream reader takes the file instead.
class QueueScanner
{
public:
    // An attribute's value as it stands in the file, or decoded where it
    // held entities.
    struct Attribute
    {
        // name and raw point into the document's bytes, so an Attribute is only valid while those
        // bytes are; decoded is used only when isDecoded is set.
        QLatin1String name;
        QLatin1String raw;
        QByteArray decoded;
        bool isDecoded = false;
        QLatin1String value() const
        {
            return isDecoded ? QLatin1String(decoded.constData(), decoded.size()) : raw;
        }
    };
    // The writers put at most five attributes on an element; an element
    // with more is the stream reader's.
    class Attributes
    {
    public:
        // Eight slots, three more than the writers use; when all are taken, another attribute
        // makes startTag refuse.
        static constexpr int Most = 8;
        const Attribute *begin() const { return m_items; }
        const Attribute *end() const { return m_items + m_count; }
        bool isFull() const { return m_count == Most; }
        void clear() { m_count = 0; }
        Attribute &next() { return m_items[m_count++]; }

    private:
        Attribute m_items[Most];
        int m_count = 0;
    };

    // The bytes from begin to end must stay valid for the whole read, since names, raw attribute
    // values and text views point into them. withFlags is only passed on to takeJobField.
    QueueScanner(const char *begin, const char *end, bool withFlags)
        : m_p(begin), m_end(end), m_withFlags(withFlags)
    {
    }

    bool read(QList<job *> &jobs, QString &address, QString &user, qint64 *lastUpdateTime);

private:
    // Sets the flag as well as returning false, so a caller that sees false can tell a refusal
    // from having reached its parent's end tag.
    bool refuse()
    {
        m_refused = true;
        return false;
    }
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\t' || *m_p == '\r'))
            ++m_p;
    }
    bool startsWith(const char *literal) const
    {
        const size_t size = std::strlen(literal);
        return size_t(m_end - m_p) >= size && std::memcmp(m_p, literal, size) == 0;
    }
    // The names the writers use. A name the stream reader would refuse (one
    // starting with a digit, one with a namespace prefix) is no name here,
    // so that the stream reader takes the file and refuses it as before.
    static bool isNameStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool isNameChar(char c)
    {
        return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    // Leaves the position where it was and returns an empty name when the first character cannot
    // start one; every caller treats an empty name as a refusal.
    QLatin1String name()
    {
        const char *start = m_p;
        if (m_p < m_end && isNameStart(*m_p)) {
            while (m_p < m_end && isNameChar(*m_p))
                ++m_p;
        }
        return QLatin1String(start, int(m_p - start));
    }

    // At the next child element's start tag, or past the parent's end tag
    // (false, with `refused` unset).
    bool nextChild(QLatin1String parent);
    bool startTag(QLatin1String &tag, Attributes &attributes, bool &selfClosed);
    bool endTag(QLatin1String tag);
    // After a start tag: the element's text, then past its end tag. The
    // text is only valid until the next call.
    bool text(QLatin1String tag, QByteArray &value);
    bool decode(const char *begin, const char *end, QByteArray &out);
    static QLatin1String attribute(const Attributes &attributes, QLatin1String name);
    static QByteArray textAttribute(const Attributes &attributes, const char *name);
    static bool isBase64(const Attributes &attributes)
    {
        return attribute(attributes, QLatin1String("encoding")) == QLatin1String("base64");
    }
    // `holder` shows the bytes without copying them; a holder reused this
    // way allocates nothing after its first use.
    static const QByteArray &view(QByteArray &holder, const char *begin, int size)
    {
        holder.setRawData(begin, uint(size));
        return holder;
    }

    bool readJob(job *item);
    bool readAttributes(job *item);
    bool readChunks(job *item);

    const char *m_p;
    const char *m_end;
    bool m_withFlags;
    bool m_refused = false;
    QByteArray m_decoded;
    QByteArray m_view;
};

// Expects the position on '<' and reads the tag's name and attributes up to '>' or "/>", leaving
// the position just past them; selfClosed tells which ended it.
bool QueueScanner::startTag(QLatin1String &tag, Attributes &attributes, bool &selfClosed)
{
    // On '<'.
    ++m_p;
    tag = name();
    if (tag.isEmpty())
        return refuse();
    attributes.clear();
    while (true) {
        const char *before = m_p;
        skipSpace();
        if (m_p >= m_end)
            return refuse();
        if (*m_p == '>') {
            ++m_p;
            selfClosed = false;
            return true;
        }
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return refuse();
            m_p += 2;
            selfClosed = true;
            return true;
        }
        // Attributes must be separated by white space: in `<a b="1"c="2">` nothing is skipped
        // before c, so the position is unchanged and the tag is refused.
        if (before == m_p)
            return refuse();
        const QLatin1String attributeName = name();
        if (attributeName.isEmpty())
            return refuse();
        skipSpace();
        if (m_p >= m_end || *m_p != '=')
            return refuse();
        ++m_p;
        skipSpace();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return refuse();
        const char quote = *m_p++;
        const char *start = m_p;
        // The value ends at the next quote of the kind that opened it; the other kind may stand
        // inside, as XML allows.
        const char *close = static_cast<const char *>(std::memchr(m_p, quote, size_t(m_end - m_p)));
        if (!close)
            return refuse();
        bool entities = false;
        for (const char *c = start; c < close; ++c) {
            // Literal white space other than blanks is normalised in
            // attribute values; '<' is not allowed.
            if (*c == '<' || *c == '\t' || *c == '\n' || *c == '\r')
                return refuse();
            entities = entities || *c == '&';
        }
        // A repeated attribute name is not well-formed XML, so it is refused rather than letting
        // one value win.
        for (const Attribute &known : attributes) {
            if (known.name == attributeName)
                return refuse();
        }
        if (attributes.isFull())
            return refuse();
        Attribute &read = attributes.next();
        read.isDecoded = false;
        read.name = attributeName;
        read.raw = QLatin1String(start, int(close - start));
        // A value with entities is decoded into the slot's own buffer and checked there: `a&amp;b`
        // becomes "a&b".
        if (entities) {
            if (!decode(start, close, read.decoded) || !isPlainXmlBytes(read.decoded))
                return refuse();
            read.isDecoded = true;
        } else {
            // Tabs and line feeds were refused above: any other control
            // character is not plain, and non-ASCII needs the full check.
            bool ascii = true;
            for (const char *c = start; c < close; ++c) {
                const uchar u = uchar(*c);
                if (u < 0x20)
                    return refuse();
                ascii = ascii && u < 0x80;
            }
            if (!ascii && !isPlainXmlBytes(view(m_view, start, int(close - start))))
                return refuse();
        }
        // Carry on after the closing quote with the next attribute or the tag's end.
        m_p = close + 1;
    }
}

// The name must match exactly and not continue: for the tag Job, `</Jobs>` is refused because 's'
// is a name character.
bool QueueScanner::endTag(QLatin1String tag)
{
    // On "</"; the name must be the tag's and end there.
    m_p += 2;
    if (m_end - m_p < tag.size() || std::memcmp(m_p, tag.data(), size_t(tag.size())) != 0)
        return refuse();
    m_p += tag.size();
    if (m_p < m_end && isNameChar(*m_p))
        return refuse();
    skipSpace();
    if (m_p >= m_end || *m_p != '>')
        return refuse();
    ++m_p;
    return true;
}

// A '<!' or '<?' here would be a comment, CDATA or a processing instruction, none of which the
// writers emit.
bool QueueScanner::nextChild(QLatin1String parent)
{
    skipSpace();
    if (m_p >= m_end || *m_p != '<')
        return refuse();
    const char next = m_end - m_p > 1 ? m_p[1] : '\0';
    if (next == '/') {
        // The result is dropped on purpose to return false either way: a mismatched end tag has
        // set the refused flag, which is why every loop over nextChild checks m_refused after it
        // ends.
        endTag(parent);
        return false;
    }
    if (next == '!' || next == '?')
        return refuse();
    return true;
}

// The text runs to the next '<', which must open an end tag, so an element nested inside a field
// is refused. Without entities the value is a view of the document's bytes; with them it shares
// m_decoded. Either way it changes on the next call.
bool QueueScanner::text(QLatin1String tag, QByteArray &value)
{
    const char *start = m_p;
    bool entities = false;
    bool plain = true;
    const char *c = m_p;
    for (; c < m_end && *c != '<'; ++c) {
        const uchar u = uchar(*c);
        if (u == '&')
            entities = true;
        else if (u >= 0x80 || (u < 0x20 && u != '\t' && u != '\n'))
            plain = false;
    }
    if (m_end - c < 2 || c[1] != '/')
        return refuse();
    // For example `<name>a&lt;b</name>` yields "a<b", which is then checked like any non-ASCII
    // text.
    if (entities) {
        if (!decode(start, c, m_decoded))
            return refuse();
        value = m_decoded;
    } else {
        view(value, start, int(c - start));
    }
    // Non-ASCII must be UTF-8 of characters XML allows (the stream reader
    // refuses the rest); a carriage return would be folded.
    if ((!plain || entities) && !isPlainXmlBytes(value))
        return refuse();
    m_p = c;
    return endTag(tag);
}

// Expands the five predefined entities and numeric references into UTF-8; any other name fails.
// "&#65;" reads 65 in decimal and "&#x41;" 0x41 in hex, both giving "A"; "&#x;" leaves no digits,
// so toUInt fails; "&#0;" parses but lies outside the characters XML allows.
bool QueueScanner::decode(const char *begin, const char *end, QByteArray &out)
{
    out.clear();
    const char *p = begin;
    while (p < end) {
        const char *amp = static_cast<const char *>(std::memchr(p, '&', size_t(end - p)));
        if (!amp) {
            out.append(p, int(end - p));
            break;
        }
        out.append(p, int(amp - p));
        const char *semicolon = static_cast<const char *>(std::memchr(amp, ';', size_t(end - amp)));
        // An '&' with no ';' before the end of the text is no complete reference.
        if (!semicolon)
            return false;
        const QLatin1String entity(amp + 1, int(semicolon - amp - 1));
        if (entity == QLatin1String("lt")) {
            out.append('<');
        } else if (entity == QLatin1String("gt")) {
            out.append('>');
        } else if (entity == QLatin1String("amp")) {
            out.append('&');
        } else if (entity == QLatin1String("quot")) {
            out.append('"');
        } else if (entity == QLatin1String("apos")) {
            out.append('\'');
        } else if (entity.size() > 1 && entity.at(0) == QLatin1Char('#')) {
            const bool hex = entity.at(1) == QLatin1Char('x');
            bool ok = false;
            const uint code = QString(entity.mid(hex ? 2 : 1)).toUInt(&ok, hex ? 16 : 10);
            // The character ranges XML allows; surrogates and the two code points after 0xFFFD are
            // excluded.
            const bool xmlChar = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
                                 || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
            if (!ok || !xmlChar)
                return false;
            out.append(QString::fromUcs4(&code, 1).toUtf8());
        } else {
            return false;
        }
        p = semicolon + 1;
    }
    return true;
}

// An absent attribute gives an empty string, so a check against a required value, such as the
// version, fails.
QLatin1String QueueScanner::attribute(const Attributes &attributes, QLatin1String name)
{
    for (const Attribute &read : attributes) {
        if (read.name == name)
            return read.value();
    }
    return QLatin1String();
}

// The value of `name`, base64-decoded when an attribute named `name` plus "Encoding" holds
// "base64": for "username" that is "usernameEncoding". The length test with prefix and suffix
// matches exactly that one name.
QByteArray QueueScanner::textAttribute(const Attributes &attributes, const char *name)
{
    const QLatin1String plainName(name);
    const QLatin1String value = attribute(attributes, plainName);
    QLatin1String encoding;
    const QLatin1String suffix("Encoding");
    for (const Attribute &read : attributes) {
        if (read.name.size() == plainName.size() + suffix.size() && read.name.startsWith(plainName)
            && read.name.endsWith(suffix)) {
            encoding = read.value();
            break;
        }
    }
    if (encoding == QLatin1String("base64"))
        return readAttributeBytes(QByteArray::fromRawData(value.data(), value.size()), true);
    // Copied out of the document, so the result outlives the scanner's bytes.
    return QByteArray(value.data(), value.size());
}

bool QueueScanner::read(QList<job *> &jobs, QString &address, QString &user, qint64 *lastUpdateTime)
{
    // The declaration the writers put, or none; any other (another
    // encoding) is the stream reader's.
    if (startsWith("<?xml")) {
        // Skips the matched declaration by its length, 38 or 21 bytes; later the doctype is
        // skipped by its 17.
        if (startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
            m_p += 38;
        else if (startsWith("<?xml version=\"1.0\"?>"))
            m_p += 21;
        else
            return refuse();
    }
    skipSpace();
    if (startsWith("<!DOCTYPE Rovane>"))
        m_p += 17;
    skipSpace();
    // After the optional declaration and doctype only the root's start tag may follow; another
    // declaration or a comment is refused.
    if (m_p >= m_end || *m_p != '<' || startsWith("<!") || startsWith("<?"))
        return refuse();
    QLatin1String tag;
    Attributes attributes;
    bool rootClosed = false;
    if (!startTag(tag, attributes, rootClosed))
        return false;
    // A root of another name or another document version is left for the stream reader to take or
    // reject.
    if (tag != QLatin1String("Rovane")
        || attribute(attributes, QLatin1String("version")) != QLatin1String(XmlDocumentVersion))
        return refuse();
    address = QString::fromUtf8(textAttribute(attributes, "dispatcherAddress"));
    user = QString::fromUtf8(textAttribute(attributes, "username"));
    const QLatin1String root("Rovane");
    bool selfClosed = false;
    while (!rootClosed && nextChild(root)) {
        if (!startTag(tag, attributes, selfClosed))
            return false;
        if (tag == QLatin1String("Job")) {
            // Appended before its fields are read, so a job read only partway is still in the list
            // the caller releases on refusal.
            job *item = new job(-1);
            jobs.append(item);
            if (!selfClosed && !readJob(item))
                return false;
        } else if (tag == QLatin1String("lastUpdateTime")) {
            QByteArray value;
            if (!selfClosed && !text(tag, value))
                return false;
            // The caller may not want the time; the element's text is read and checked either way.
            if (lastUpdateTime)
                *lastUpdateTime = readInt64Bytes(value);
        } else {
            return refuse();
        }
    }
    // nextChild returns false both at the root's end tag and on refusal; only the flag tells them
    // apart.
    if (m_refused)
        return false;
    skipSpace();
    // Anything but white space after the root's end tag refuses the file.
    return m_p == m_end || refuse();
}

bool QueueScanner::readJob(job *item)
{
    const QLatin1String jobTag("Job");
    // Kept across all of this job's fields and handed to each takeJobField call.
    int hint = 0;
    QLatin1String tag;
    Attributes attributes;
    bool selfClosed = false;
    QByteArray value;
    while (nextChild(jobTag)) {
        if (!startTag(tag, attributes, selfClosed))
            return false;
        if (tag == QLatin1String("attributes")) {
            item->attributesClear();
            if (!selfClosed && !readAttributes(item))
                return false;
            continue;
        }
        if (tag == QLatin1String("chunks")) {
            item->clearChunks();
            item->ensureChunkList();
            if (!selfClosed && !readChunks(item))
                return false;
            continue;
        }
        // A self-closed field gives an empty view; a field takeJobField does not take refuses the
        // whole file.
        if (selfClosed)
            view(value, m_p, 0);
        else if (!text(tag, value))
            return false;
        if (!takeJobField(item, tag, value, isBase64(attributes), m_withFlags, hint))
            return refuse();
    }
    return !m_refused;
}

// Each attribute element carries a key and value, each possibly base64 as textAttribute decides,
// and state and subst read as integers where non-zero means true. Any text inside the element is
// read and discarded.
bool QueueScanner::readAttributes(job *item)
{
    const QLatin1String listTag("attributes");
    QLatin1String tag;
    Attributes attributes;
    bool selfClosed = false;
    QByteArray ignored;
    while (nextChild(listTag)) {
        if (!startTag(tag, attributes, selfClosed))
            return false;
        if (tag != QLatin1String("attribute"))
            return refuse();
        const QByteArray key = textAttribute(attributes, "key");
        const QByteArray value = textAttribute(attributes, "value");
        const QLatin1String stateText = attribute(attributes, QLatin1String("state"));
        // m_view is reused as the holder here, so both flags are read before the next view
        // replaces it.
        const bool state = readIntBytes(view(m_view, stateText.data(), stateText.size())) != 0;
        const QLatin1String substText = attribute(attributes, QLatin1String("subst"));
        const bool subst = readIntBytes(view(m_view, substText.data(), substText.size())) != 0;
        if (!selfClosed && !text(tag, ignored))
            return false;
        item->attributeSetString(key, value, state, subst);
    }
    return !m_refused;
}

// Each Chunk's fields go into a new chunk made for the job, with `hint` starting at zero for every
// chunk. On any refusal that chunk is released before it would be appended, so only fully read
// chunks reach the job.
bool QueueScanner::readChunks(job *item)
{
    const QLatin1String listTag("chunks");
    const QLatin1String chunkTag("Chunk");
    QLatin1String tag;
    Attributes attributes;
    bool selfClosed = false;
    QByteArray value;
    while (nextChild(listTag)) {
        if (!startTag(tag, attributes, selfClosed))
            return false;
        if (tag != chunkTag)
            return refuse();
        chunk *read = new chunk(item, -1);
        int hint = 0;
        // A self-closed Chunk has no fields and is appended as created.
        bool fieldsClosed = selfClosed;
        while (!fieldsClosed && nextChild(chunkTag)) {
            bool empty = false;
            bool ok = startTag(tag, attributes, empty);
            if (ok && empty)
                view(value, m_p, 0);
            else if (ok)
                ok = text(tag, value);
            if (!ok || !takeChunkField(read, tag, value, isBase64(attributes), hint)) {
                read->Release();
                return refuse();
            }
        }
        if (m_refused) {
            read->Release();
            return false;
        }
        item->appendChunk(read);
    }
    return !m_refused;
}

// The stream reader's way, for whatever the scanner leaves to it.
bool readThroughStream(const QByteArray &document, QList<job *> &jobs, QString &address, QString &user,
                       qint64 *lastUpdateTime, QString *error)
{
    // The stream reader works on a buffer over the same document bytes; its error string is passed
    // on only on failure.
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    initJobsXmlReader(reader);
    const bool ok = readJobsFile(reader, &buffer, jobs, address, user, lastUpdateTime, true);
    if (!ok && error)
        *error = reader.errorString();
    return ok;
}

} // namespace

QueueFileWriter::QueueFileWriter(const QString &path, const QString &dispatcherAddress,
                                 const QString &username, qint64 lastUpdateTime)
    : m_file(new QSaveFile(path)), m_address(dispatcherAddress), m_user(username), m_lastUpdateTime(lastUpdateTime)
{
}

QueueFileWriter::~QueueFileWriter() = default;

// The file is opened so that only its owner may read it. On failure the error is kept and the
// writer is marked failed, so every later add returns false at once.
bool QueueFileWriter::open()
{
    if (!RFramework::openOwnerOnly(*m_file, QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        m_failed = true;
        return false;
    }
    // Room for one chunk plus 64 KiB, since a single job element can carry the buffer past
    // WriteChunk before add flushes it.
    m_out.reserve(WriteChunk + (64 << 10));
    m_out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Rovane>\n<Rovane version=\"")
        .append(XmlDocumentVersion)
        .append('"');
    appendTextAttribute(m_out, "dispatcherAddress", m_address.toUtf8());
    appendTextAttribute(m_out, "username", m_user.toUtf8());
    m_out.append(">\n");
    return true;
}

// Once failed, nothing more is written; the buffer is only discarded.
bool QueueFileWriter::flush()
{
    if (!m_failed && !writeAll(*m_file, m_out)) {
        m_error = m_file->errorString();
        m_failed = true;
    }
    m_out.clear();
    return !m_failed;
}

bool QueueFileWriter::add(const job *item)
{
    if (m_failed)
        return false;
    appendJobElement(m_out, item, true, true);
    // Writes only when the buffer reaches WriteChunk: with 100 KiB elements, ten adds plus the
    // header stay under 1,048,576 bytes, and the eleventh, at over 1,126,400, writes it out.
    return m_out.size() < WriteChunk || flush();
}

// The trailer is added only when nothing has failed. If anything failed, cancelWriting leaves the
// target as it was, and m_failed ends up as the opposite of the result.
bool QueueFileWriter::commit(QThread *home)
{
    bool done = false;
    if (!m_failed) {
        m_out.append("    <lastUpdateTime>").append(QByteArray::number(m_lastUpdateTime)).append("</lastUpdateTime>\n");
        m_out.append("</Rovane>\n");
        if (flush()) {
            done = m_file->commit();
            if (!done)
                m_error = m_file->errorString();
        }
    }
    if (!done)
        m_file->cancelWriting();
    m_failed = !done;
    // QSaveFile is a QObject and belongs to one thread; when `home` is given it is handed to that
    // thread.
    if (home)
        m_file->moveToThread(home);
    return done;
}

// commit is called even after a failed open or add, so the save is cancelled; the assignment in
// the lambda keeps the add's result and stops the walk on the first failure.
bool writeQueueFile(const QString &path, const QList<job *> &jobs, const QString &dispatcherAddress,
                    const QString &username, qint64 lastUpdateTime, QString *error)
{
    QueueFileWriter writer(path, dispatcherAddress, username, lastUpdateTime);
    bool written = writer.open();
    if (written)
        forEachInTreeOrder(jobs, [&](const job *item) { return written = writer.add(item); });
    written = writer.commit() && written;
    if (!written && error)
        *error = writer.error();
    return written;
}

namespace {

// The cache's descriptor for reading, only when it is a regular file of
// the user's, judged on the descriptor opened: the open never waits (a FIFO
// put in its place would hold the console's start until a writer came) and
// follows no link.
RFramework::FileDescriptor openOwnFile(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    int opened = -1;
    // Retried when a signal interrupts the open.
    do {
        opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    // errno is saved before the descriptor's construction and fstat can change it.
    const int code = errno;
    RFramework::FileDescriptor descriptor(opened);
    struct stat info;
    // ELOOP is what O_NOFOLLOW gives for a symbolic link; it falls through and is reported as not
    // a regular file of the user's own rather than with the system's message.
    if (!descriptor.isValid() && code != ELOOP) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return descriptor;
    }
    // A descriptor that opened on a directory, device, FIFO or another user's file is not
    // returned; an empty descriptor is returned in its place.
    if (!descriptor.isValid() || ::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("not a regular file of the user's own");
        return RFramework::FileDescriptor();
    }
    // Non-blocking changes nothing on a regular file; cleared all the same.
    ::fcntl(descriptor.get(), F_SETFL, ::fcntl(descriptor.get(), F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

} // namespace

// On success the jobs are appended to `jobs`, keeping what it held, and the address, user and time
// are set only then. The scanner's partial jobs are released before the stream reader runs, so
// only one set of jobs reaches the caller.
bool readQueueFile(const QString &path, QList<job *> &jobs, QString &dispatcherAddress, QString &username,
                   qint64 *lastUpdateTime, QString *error)
{
    const RFramework::FileDescriptor descriptor = openOwnFile(path, error);
    if (!descriptor.isValid())
        return false;
    QFile file;
    // DontCloseHandle leaves the descriptor to `descriptor`, which is declared before `file` and
    // so outlives it.
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Mapped where the system allows, so the bytes are read only once.
    const qint64 size = file.size();
    // The size must fit an int, since QByteArray and the scanner's lengths are ints.
    if (size > std::numeric_limits<int>::max()) {
        if (error)
            *error = QStringLiteral("queue cache too large");
        return false;
    }
    // An empty file is not mapped; the scanner then finds no root and refuses, so the stream
    // reader judges it.
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    QByteArray loaded;
    if (!mapped && size > 0)
        loaded = file.readAll();
    // fromRawData shows the mapping without copying; the mapping lasts while `file` is open, until
    // this function returns, and both readers finish before that.
    const QByteArray document = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size))
                                       : loaded;
    QList<job *> read;
    QString address;
    QString user;
    qint64 stamp = 0;
    QueueScanner scanner(document.constData(), document.constData() + document.size(), true);
    if (scanner.read(read, address, user, &stamp)) {
        jobs += read;
        dispatcherAddress = address;
        username = user;
        if (lastUpdateTime)
            *lastUpdateTime = stamp;
        return true;
    }
    for (job *item : qAsConst(read))
        item->Release();
    return readThroughStream(document, jobs, dispatcherAddress, username, lastUpdateTime, error);
}
