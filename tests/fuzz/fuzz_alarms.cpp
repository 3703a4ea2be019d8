// Alarms.xml: whatever reads must write a file that reads back to the same
// accepted alarms.
#include "FuzzTarget.h"

#include <AlarmsFile.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// One temporary folder is made on the first call and kept for the whole run, so every input reuses
// it instead of creating a new directory.
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Only the cpu, ram and disk members take part in the round-trip comparison.
bool sameAlarms(const AcceptedAlarms &a, const AcceptedAlarms &b)
{
    return a.cpu == b.cpu && a.ram == b.ram && a.disk == b.disk;
}

} // namespace

ROVANE_FUZZ_TARGET(alarms)
{
    const QString path = folder().filePath(QStringLiteral("Alarms.xml"));
    {
        // The inner block closes the file before the reader opens it; Truncate drops whatever the
        // previous input left there.
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzzCheck(file.write(input) == input.size());
    }
    AcceptedAlarms alarms;
    QString error;
    const AlarmsFile::ReadResult result = AlarmsFile::read(path, AlarmPersistence(), alarms, &error);
    // The file was just written, so the reader must never call it Missing; any other failure must
    // come with an error text.
    fuzzCheck(result != AlarmsFile::ReadResult::Missing);
    if (result != AlarmsFile::ReadResult::Ok) {
        fuzzCheck(!error.isEmpty());
        return;
    }
    // The accepted alarms go to a second file, so the input file is not overwritten; that copy
    // must read back Ok with the same three values.
    const QString savedPath = folder().filePath(QStringLiteral("saved.xml"));
    fuzzCheck(AlarmsFile::write(savedPath, alarms, &error));
    AcceptedAlarms again;
    fuzzCheck(AlarmsFile::read(savedPath, AlarmPersistence(), again) == AlarmsFile::ReadResult::Ok);
    fuzzCheck(sameAlarms(again, alarms));
}
