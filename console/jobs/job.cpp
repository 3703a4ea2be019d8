#include "job.h"

#include "chunk.h"
#include "jobsBaseModel.h"

#include <rclientlib/RFarmConstants.h>

#include <QCloseEvent>
#include <QRandomGenerator>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

QString &currentLoginName()
{
    static QString name;
    return name;
}

constexpr double kProgressScale = 1e6;

} // namespace

// The record starts with every field at its initial value and this id.
job::job(int id, QObject *parent) : QObject(parent), RClientLib::RJob(id) {}

job::~job()
{
    // The job may die inside a slot of one of its windows (a script, a
    // close): the windows are hidden now and deleted once control is back
    // in the event loop. They hold the job through a guarded pointer.
    if (m_chunksWidget) {
        if (m_chunksWindow)
            m_chunksWindow->clearTree();
        m_chunksWidget->hide();
        m_chunksWidget->deleteLater();
    }
    clearChunks();

    // Children are released without recursion, so a deep queue cannot
    // exhaust the stack: a child about to die hands its own children over.
    QVector<job *> pending;
    pending.swap(m_children);
    while (!pending.isEmpty()) {
        job *child = pending.takeLast();
        child->m_parent = nullptr;
        child->m_row = -1;
        child->m_progressShare = 0;
        child->m_workingShare = 0;
        if (child->referenceCount() == 1) {
            pending += child->m_children;
            child->m_children.clear();
            child->m_progressSum = 0;
            child->m_workingSum = 0;
        }
        child->Release();
    }

    if (m_framesCheck) {
        m_framesCheck->removeEventFilter(this);
        m_framesCheck->hide();
        m_framesCheck->deleteLater();
    }
}

double job::getProgress() const
{
    if (getJobType() == 0)
        return RClientLib::RJob::getProgress();
    double progress = 100.0;
    if (!m_children.isEmpty())
        progress = m_progressSum == 0 ? 0.0
                                      : double(m_progressSum) / kProgressScale / m_children.size();
    // The folder's record keeps the last value it answered.
    const_cast<job *>(this)->RClientLib::RJob::setProgress(progress);
    return progress;
}

int job::getWorkingNodes() const
{
    if (getJobType() == 0)
        return RClientLib::RJob::getWorkingNodes();
    return int(qBound<qint64>(INT_MIN, m_workingSum, INT_MAX));
}

qint64 job::progressShare() const
{
    // A percentage, whatever a file or a peer said: no number of children
    // can make the folder's sum overflow.
    const double progress = getProgress();
    if (!std::isfinite(progress))
        return 0;
    return std::llround(qBound(0.0, progress, 100.0) * kProgressScale);
}

int job::workingShare() const
{
    return qMax(0, getWorkingNodes());
}

void job::appendChild(job *child)
{
    child->m_parent = this;
    child->m_row = m_children.size();
    m_children.append(child);
    child->m_progressShare = child->progressShare();
    child->m_workingShare = child->workingShare();
    m_progressSum += child->m_progressShare;
    m_workingSum += child->m_workingShare;
}

void job::removeChildAt(int row)
{
    job *child = m_children.at(row);
    m_progressSum -= child->m_progressShare;
    m_workingSum -= child->m_workingShare;
    child->m_progressShare = 0;
    child->m_workingShare = 0;
    child->m_parent = nullptr;
    child->m_row = -1;
    m_children.remove(row);
    for (int i = row; i < m_children.size(); ++i)
        m_children.at(i)->m_row = i;
}

job *job::refreshContribution()
{
    job *top = nullptr;
    job *current = this;
    while (current->m_parent) {
        const qint64 progress = current->progressShare();
        const int working = current->workingShare();
        if (progress == current->m_progressShare && working == current->m_workingShare)
            break;
        job *folder = current->m_parent;
        folder->m_progressSum += progress - current->m_progressShare;
        folder->m_workingSum += qint64(working) - current->m_workingShare;
        current->m_progressShare = progress;
        current->m_workingShare = working;
        top = folder;
        current = folder;
    }
    return top;
}

bool job::eventFilter(QObject *watched, QEvent *event)
{
    if (m_framesCheck && watched == m_framesCheck.data() && event->type() == QEvent::Close) {
        // Deleted on the next turn: the window is still inside its own
        // event handling here.
        m_framesCheck->removeEventFilter(this);
        m_framesCheck->deleteLater();
        m_framesCheck = nullptr;
        return true;
    }
    return false;
}

void job::openFramesCheck(const JobWindowFactories &windows)
{
    if (m_framesCheck) {
        m_framesCheck->show();
        return;
    }
    if (!windows.framesCheck)
        return;
    QWidget *window = windows.framesCheck(this);
    if (!window)
        return;
    m_framesCheck = window;
    window->show();
    window->installEventFilter(this);
}

void job::prepareChunksView(const JobWindowFactories &windows)
{
    if (hasChunksView()) {
        clearChunks();
        return;
    }
    if (windows.chunksView) {
        m_chunksWindow = windows.chunksView(this);
        m_chunksWidget = m_chunksWindow ? m_chunksWindow->chunksWidget() : nullptr;
        if (m_chunksWindow)
            m_chunksWindow->setChunksTitle(tr("Chunks detail - Job %1 (%2)")
                                               .arg(QString::fromUtf8(getName()))
                                               .arg(getJobId()));
    }
    // The lists exist even without a window, so chunk downloads and
    // scripts work on a console that shows none.
    clearChunks();
    if (!m_chunkList)
        m_chunkList.reset(new QList<chunk *>);
    if (!m_chunkMap)
        m_chunkMap.reset(new QHash<int, chunk *>);
}

bool job::hasChunksView() const
{
    return !m_chunksWidget.isNull();
}

JobChunksWindow *job::chunksWindow() const
{
    return m_chunksWidget ? m_chunksWindow : nullptr;
}

void job::showChunksView()
{
    if (m_chunksWidget)
        m_chunksWidget->show();
}

void job::ensureChunkList()
{
    if (!m_chunkList)
        m_chunkList.reset(new QList<chunk *>);
}

void job::appendChunk(chunk *item)
{
    if (!item)
        return;
    if (!m_chunkList) {
        // The job took the caller's reference; with no list to keep it in,
        // it is dropped here.
        item->Release();
        return;
    }
    m_chunkList->append(item);
    if (m_chunkMap)
        m_chunkMap->insert(item->getChunkId(), item);
}

void job::clearChunks()
{
    if (m_chunkList) {
        while (!m_chunkList->isEmpty())
            m_chunkList->takeFirst()->Release();
    }
    if (m_chunkMap)
        m_chunkMap->clear();
}

void job::updateChunk(chunk *update, const jobsBaseModel *model)
{
    if (!update || !m_chunkMap)
        return;
    chunk *held = m_chunkMap->value(update->getChunkId(), nullptr);
    if (!held)
        return;
    static_cast<RClientLib::RChunk &>(*held) = static_cast<const RClientLib::RChunk &>(*update);
    job *owner = held->getJobId() == getJobId() ? this : nullptr;
    if (!owner && model)
        owner = model->findJob(held->getJobId());
    held->setOwnerJob(owner);
    if (JobChunksWindow *window = chunksWindow())
        window->updateChunk(held);
}

int job::chunkCount() const
{
    return m_chunkList ? m_chunkList->size() : 0;
}

qint64 job::duration() const
{
    return RClientLib::JobStatus::isCompleted(getStatus()) ? getEndTime() - getStartTime() : 0;
}

void job::copyFrom(const job *source, bool first, bool second)
{
    if (source)
        copyFromJob(*source, first, second);
}

void job::takeRecord(job *source)
{
    if (!source)
        return;
    if (source->referenceCount() == 1)
        m_fields = std::move(source->m_fields);
    else
        copyFromJob(*source, true, true);
}

namespace {

namespace RField = RClientLib::RField;

// SipHash-2-4 over whole words, under a key drawn once per process: without
// the key a peer cannot make two different sets of texts give one digest.
// Every text is preceded by its length, so the words read back one way only.
class VariableDigest
{
public:
    VariableDigest()
    {
        const Key &k = key();
        m_v[0] = k.first ^ 0x736f6d6570736575ull;
        m_v[1] = k.second ^ 0x646f72616e646f6dull;
        m_v[2] = k.first ^ 0x6c7967656e657261ull;
        m_v[3] = k.second ^ 0x7465646279746573ull;
    }

    void add(quint64 word)
    {
        m_v[3] ^= word;
        round(m_v);
        round(m_v);
        m_v[0] ^= word;
        ++m_words;
    }
    void add(const QByteArray &text)
    {
        const char *data = text.constData();
        int left = text.size();
        add(quint64(left));
        for (; left >= 8; left -= 8, data += 8) {
            quint64 word;
            std::memcpy(&word, data, 8);
            add(word);
        }
        if (left > 0) {
            quint64 word = 0;
            std::memcpy(&word, data, size_t(left));
            add(word);
        }
    }
    // Only the kinds kept on the heap count; the rest are compared as they are.
    template <class Kind, class Value> void field(Kind, const Value &value)
    {
        if constexpr (RField::isTextKind<Kind>)
            add(value);
    }
    void field(RField::Attributes, const RClientLib::RAttributesMap &attributes)
    {
        add(quint64(attributes.size()));
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            add(it.key());
            add(it->value);
            add(quint64(it->state) | quint64(it->substitution) << 1 | quint64(it->extra) << 2);
        }
    }

    // Never 0, which stands for "nothing remembered".
    quint64 result() const
    {
        quint64 v[4] = {m_v[0], m_v[1], m_v[2], m_v[3]};
        const quint64 last = m_words << 56;
        v[3] ^= last;
        round(v);
        round(v);
        v[0] ^= last;
        v[2] ^= 0xff;
        for (int i = 0; i < 4; ++i)
            round(v);
        return (v[0] ^ v[1] ^ v[2] ^ v[3]) | 1;
    }

private:
    using Key = std::pair<quint64, quint64>;
    static const Key &key()
    {
        static const Key value{QRandomGenerator::system()->generate64(),
                               QRandomGenerator::system()->generate64()};
        return value;
    }
    static quint64 rotl(quint64 x, int b) { return (x << b) | (x >> (64 - b)); }
    static void round(quint64 *v)
    {
        v[0] += v[1];
        v[1] = rotl(v[1], 13);
        v[1] ^= v[0];
        v[0] = rotl(v[0], 32);
        v[2] += v[3];
        v[3] = rotl(v[3], 16);
        v[3] ^= v[2];
        v[0] += v[3];
        v[3] = rotl(v[3], 21);
        v[3] ^= v[0];
        v[2] += v[1];
        v[1] = rotl(v[1], 17);
        v[1] ^= v[2];
        v[2] = rotl(v[2], 32);
    }

    quint64 m_v[4];
    quint64 m_words = 0;
};

template <class Kind, class Value> void assignScalar(Kind, Value &target, const Value &source)
{
    if constexpr (!RField::isTextKind<Kind>)
        target = source;
}
void assignScalar(RField::Attributes, RClientLib::RAttributesMap &,
                  const RClientLib::RAttributesMap &)
{}

} // namespace

quint64 job::variableFieldsDigest() const
{
    VariableDigest digest;
    m_fields.visit(
        [&digest](auto kind, const char *, const auto &value) { digest.field(kind, value); });
    return digest.result();
}

void job::rememberVariableFields(quint64 digest)
{
    int next = 0;
    m_fields.visit([this, &next](auto kind, const char *, const auto &value) {
        using Kind = decltype(kind);
        if constexpr (RField::isTextKind<Kind>)
            m_rememberedTexts[size_t(next++)] = value;
        else if constexpr (std::is_same<Kind, RField::Attributes>::value)
            m_rememberedAttributes = value;
    });
    m_variableDigest = digest;
}

bool job::variableFieldsUnchanged(quint64 digest) const
{
    if (m_variableDigest != digest)
        return false;
    bool same = m_fields.attributesMap.isSharedWith(m_rememberedAttributes);
    int next = 0;
    m_fields.visit([this, &next, &same](auto kind, const char *, const auto &value) {
        if constexpr (RField::isTextKind<decltype(kind)>)
            same = value.isSharedWith(m_rememberedTexts[size_t(next++)]) && same;
    });
    return same;
}

void job::takeScalarFields(const job *source)
{
#define JOB_ASSIGN_SCALAR(K, N, m, init)                                                           \
    assignScalar(RCLIENTLIB_KIND(K)(), m_fields.m, source->m_fields.m);
    RCLIENTLIB_RJOB_FIELDS(JOB_ASSIGN_SCALAR)
#undef JOB_ASSIGN_SCALAR
}

bool job::attributeString(const QString &name, QString &text, bool *state,
                          bool *substitution) const
{
    QByteArray value;
    if (!attributeGetString(name.toUtf8(), value, state, substitution))
        return false;
    text = QString::fromUtf8(value);
    return true;
}

void job::setAttributeString(const QString &name, const QString &text, bool state,
                             bool substitution)
{
    attributeSetString(name.toUtf8(), text.toUtf8(), state, substitution);
}

void job::setLoginName(const QString &name)
{
    currentLoginName() = name;
}

QString job::loginName()
{
    return currentLoginName();
}

bool job::isOwnJob() const
{
    return QString::fromUtf8(getOwner()) == currentLoginName();
}

bool unmarshallJob(const QByteArray &payload, job *target)
{
    if (!target)
        return false;
    // The text reader stops at the first NUL and reads the lines in place,
    // without a copy of each line.
    if (!target->Unmarshall(payload, nullptr))
        return false;
    // A peer's figures are bounded here, before any view or folder sum
    // sees them: a percentage and a count that is never negative.
    const double progress = target->RClientLib::RJob::getProgress();
    target->setProgress(std::isfinite(progress) ? qBound(0.0, progress, 100.0) : 0.0);
    target->setWorkingNodes(qMax(0, target->RClientLib::RJob::getWorkingNodes()));
    return true;
}

void marshallJob(QByteArray &out, const job *source)
{
    out.clear();
    if (source)
        out = source->Marshall(nullptr);
}
