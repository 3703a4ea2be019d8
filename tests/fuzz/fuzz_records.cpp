// Every record's text form over arbitrary text. Each input goes through
// every record type; whatever reads must write a text that reads back to the
// same record.
#include "FuzzTarget.h"

#include <rclientlib/RChunk.h>
#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RDrive.h>
#include <rclientlib/RDriveMap.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RNode.h>
#include <rclientlib/RPathTranslator.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RPoolItem.h>
#include <rclientlib/RPools.h>
#include <rclientlib/RPriorityOverride.h>
#include <rclientlib/RPropertiesMap.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RServerStatus.h>
#include <rclientlib/RStatisticsSample.h>
#include <rclientlib/RStringRef.h>
#include <rclientlib/RTimeRule.h>
#include <rclientlib/RUser.h>

using namespace RClientLib;

namespace {

// Reads the input two ways, as one block and as a list of lines, and requires both readings to
// agree on success and on the text they write. That text must then read again and write itself
// back unchanged, so one pass through Marshall already gives the settled form.
template <class Record> void roundTrip(const QByteArray &input)
{
    Record whole;
    const bool readWhole = whole.Unmarshall(input);
    // The text cut at its line breaks reads the same as the whole text (up
    // to its first NUL byte).
    const int nul = input.indexOf('\0');
    Record split;
    // QByteArray::split drops the break bytes, so "a\nb" reaches the line overload as {"a", "b"},
    // and an input that ends in a newline adds a trailing empty element.
    const bool readSplit = split.Unmarshall((nul < 0 ? input : input.left(nul)).split('\n'));
    fuzzCheck(readWhole == readSplit);
    // When the text does not read there is nothing written to compare, so the record's state after
    // the failure is not examined.
    if (!readWhole)
        return;
    const QByteArray text = whole.Marshall();
    // Both readings must give byte-identical text, not merely equal fields.
    fuzzCheck(text == split.Marshall());
    Record again;
    fuzzCheck(again.Unmarshall(text));
    fuzzCheck(again.Marshall() == text);
}

// Lists use the static Unmarshall and Marshall over a QVector. A failed read returns before
// anything is written.
template <class Record> void listRoundTrip(const QByteArray &input)
{
    QVector<Record> records;
    if (!Record::Unmarshall(input, records))
        return;
    const QByteArray line = Record::Marshall(records);
    // The list form is a single line: the written records hold no line break, whatever the input
    // held.
    fuzzCheck(!line.contains('\n'));
    QVector<Record> again;
    fuzzCheck(Record::Unmarshall(line, again));
    fuzzCheck(Record::Marshall(again) == line);
}

// Rewrites paths as a drive map would: a prefix swapped for another.
class PrefixTranslator : public RPathTranslator
{
public:
    // "//farm/" is seven bytes, so mid(7) keeps the rest: "//farm/a/b" becomes "/mnt/farm/a/b".
    // Any other path passes through as it is.
    QByteArray translatePath(const QByteArray &path) const override
    {
        return path.startsWith("//farm/") ? "/mnt/farm/" + path.mid(7) : path;
    }
};

// Reads and writes a job through the translator, then checks that the translated text still reads
// with no translator at all. Only the read is checked, not equality with the first job.
void jobWithTranslator(const QByteArray &input)
{
    const PrefixTranslator translator;
    RJob read;
    if (!read.Unmarshall(input, &translator))
        return;
    const QByteArray text = read.Marshall(&translator);
    RJob again;
    fuzzCheck(again.Unmarshall(text));
}

} // namespace

// Every record type gets the same input, so one input exercises every parser. The list forms and
// the translated job run after the single-record round trips.
ROVANE_FUZZ_TARGET(records)
{
    roundTrip<RChunk>(input);
    roundTrip<RDispatcherConfiguration>(input);
    roundTrip<RDrive>(input);
    roundTrip<RDriveMap>(input);
    roundTrip<RGroup>(input);
    roundTrip<RHistoryChunk>(input);
    roundTrip<RJob>(input);
    roundTrip<RLog>(input);
    roundTrip<RMailList>(input);
    roundTrip<RNode>(input);
    roundTrip<RPool>(input);
    roundTrip<RPoolItem>(input);
    roundTrip<RPools>(input);
    roundTrip<RPriorityOverride>(input);
    roundTrip<RPropertiesMap>(input);
    roundTrip<RRepository>(input);
    roundTrip<RServerStatus>(input);
    roundTrip<RStatisticsSample>(input);
    roundTrip<RStringRef>(input);
    roundTrip<RTimeRule>(input);
    roundTrip<RUser>(input);
    listRoundTrip<RTimeRule>(input);
    listRoundTrip<RPriorityOverride>(input);
    jobWithTranslator(input);
}
