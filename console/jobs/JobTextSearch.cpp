/*
 * Matches jobs against a search text, and judges every job of a model's tree in paced time slices.
 * JobTextMatch tests a job's memo attribute and its name. It uses an ASCII fast path when both the
 * needle and the text are ASCII, and QString's case-insensitive contains otherwise. JobTextSearch
 * walks the tree with an explicit frame stack and records, per job, whether it matches itself and
 * whether it or anything below it matches. Verdicts are visible only after the walk finishes and
 * emits ready; changes to the tree restart or drop them.
 */
#include "JobTextSearch.h"

#include "job.h"
#include "jobsBaseModel.h"

namespace {

// Jobs matched between looks at the clock.
constexpr int JobsPerClockCheck = 256;

} // namespace

// The ASCII needle is kept only when every character is below 0x80; otherwise it stays empty and
// contains takes the QString path.
JobTextMatch::JobTextMatch(const QString &text) : m_text(text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return;
    }
    m_asciiLower = text.toLatin1().toLower();
}

bool JobTextMatch::contains(const QByteArray &utf8) const
{
    if (m_text.isEmpty())
        return true;
    if (!m_asciiLower.isEmpty()) {
        // A text is read up to its first NUL, as QString::fromUtf8 reads it.
        const char *data = utf8.constData();
        const int size = int(qstrnlen(data, uint(utf8.size())));
        bool ascii = true;
        for (int i = 0; i < size && ascii; ++i)
            ascii = uchar(data[i]) < 0x80;
        if (ascii) {
            // ASCII folds to ASCII only, and only A-Z change.
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
            const char *needle = m_asciiLower.constData();
            const int length = m_asciiLower.size();
            // The needle is already lowercase, so only the text's bytes are lowered; the scan
            // allocates nothing.
            for (int at = 0; at + length <= size; ++at) {
                int k = 0;
                while (k < length && lower(data[at + k]) == needle[k])
                    ++k;
                if (k == length)
                    return true;
            }
            return false;
        }
    }
    // Reached for a non-ASCII needle or text; QString's case-insensitive compare handles those.
    return QString::fromUtf8(utf8).contains(m_text, Qt::CaseInsensitive);
}

bool JobTextMatch::matches(const job *item) const
{
    // The name is tested only when the memo is missing or does not match.
    static const QByteArray memoKey("memo");
    const job::Fields &record = item->record();
    const auto memo = record.attributesMap.constFind(memoKey);
    return (memo != record.attributesMap.cend() && contains(memo->value)) || contains(record.name);
}

JobTextSearch::JobTextSearch(QObject *parent)
    : QObject(parent), m_slice([this](const RFramework::PaceSlice &slice) { return step(slice); })
{
}

// A previous walk is always cancelled first, and a null model leaves the search idle with no
// verdicts. The first frame's null folder stands for the model's root jobs.
void JobTextSearch::start(jobsBaseModel *model, const QString &text)
{
    cancel();
    m_model = model;
    m_match = JobTextMatch(text);
    if (!model)
        return;
    m_frames.append({nullptr, 0, false});
    m_running = true;
    m_slice.schedule();
}

void JobTextSearch::cancel()
{
    m_slice.cancel();
    m_running = false;
    m_ready = false;
    m_frames.clear();
    m_verdicts.clear();
}

// Unknown until a walk has completed, and for any job the walk did not record.
int JobTextSearch::verdict(const job *item) const
{
    if (!m_ready)
        return Unknown;
    const auto found = m_verdicts.constFind(item);
    return found == m_verdicts.cend() ? Unknown : int(found.value());
}

// After a finished walk the verdicts are dropped, but no new walk is scheduled here.
void JobTextSearch::queueChanged()
{
    if (m_running) {
        // The walk holds places in the tree: it starts again.
        m_frames.clear();
        m_verdicts.clear();
        m_frames.append({nullptr, 0, false});
        m_slice.schedule();
    } else if (m_ready) {
        m_ready = false;
        m_verdicts.clear();
    }
}

// Only the column-0 jobs of the changed rows that already have a verdict are checked. If any one's
// own match flips, queueChanged redoes or drops everything.
void JobTextSearch::jobsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!m_running && !m_ready)
        return;
    // A folder's verdict follows from the jobs' own ones: while no job's
    // own verdict changes, every verdict holds.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const job *item = jobsBaseModel::jobAt(topLeft.sibling(row, 0));
        const auto known = item ? m_verdicts.constFind(item) : m_verdicts.cend();
        if (known == m_verdicts.cend())
            continue;
        if (m_match.matches(item) != bool(known.value() & MatchesItself)) {
            queueChanged();
            return;
        }
    }
}

// Returns false to be called again in a later slice, and true when the walk is done. A job with
// children is always treated as a folder and judged after its last child; its `below` flag is set
// by any child that matched. Example: folder F with leaves a (matching) and b (not) gives a both
// bits, b NoMatch, and F MatchesBelow only.
bool JobTextSearch::step(const RFramework::PaceSlice &slice)
{
    if (!m_running)
        return true;
    if (!m_model) {
        cancel();
        return true;
    }
    int sinceCheck = 0;
    // Folders are judged once everything below them is.
    while (!m_frames.isEmpty()) {
        if (++sinceCheck == JobsPerClockCheck) {
            sinceCheck = 0;
            if (slice.expired())
                return false;
        }
        // The reference is not used once a new frame is appended.
        Frame &frame = m_frames.last();
        const QVector<job *> &rows = frame.folder ? frame.folder->children() : m_model->rootJobs();
        if (frame.next >= rows.size()) {
            const Frame done = m_frames.takeLast();
            // The root frame has no verdict of its own.
            if (!done.folder)
                continue;
            const bool itself = m_match.matches(done.folder);
            const quint8 bits = (itself ? MatchesItself : NoMatch) | (itself || done.below ? MatchesBelow : NoMatch);
            m_verdicts.insert(done.folder, bits);
            if (bits && !m_frames.isEmpty())
                m_frames.last().below = true;
            continue;
        }
        const job *item = rows.at(frame.next++);
        if (!item->children().isEmpty()) {
            m_frames.append({item, 0, false});
            continue;
        }
        const bool itself = m_match.matches(item);
        m_verdicts.insert(item, itself ? quint8(MatchesItself | MatchesBelow) : quint8(NoMatch));
        if (itself)
            frame.below = true;
    }
    m_running = false;
    m_ready = true;
    emit ready(m_match.text());
    return true;
}
