/*
 * Tests nodeSettingsRecord, a node settings text with one field per line, through Unmarshall and
 * Marshall round trips and through its typed accessors. Two helpers build records of numbered
 * fields, so a case can replace one field and compare the written bytes with the expected ones.
 * Each data-driven slot gets its rows from the matching _data table and QFETCHes the columns. The
 * cases cover field counts, flags and choice indexes, drive maps, time rules, priority overrides,
 * template variables, repository ids, the rules summary and the removal of newlines from values.
 * runNodeSettingsRecordTests runs the whole class through QTest::qExec.
 */
#include <nodecontrol/nodeSettingsRecord.h>

#include <QtTest>

using Field = nodeSettingsRecord::Field;
using namespace RClientLib;

namespace {

// A record of `count` fields, field i holding "v<i>", each followed by "\n".
QByteArray numberedRecord(int count)
{
    QByteArray bytes;
    // For count 3 this gives "v0\nv1\nv2\n". The trailing newline makes split('\n') return count +
    // 1 parts, the last one empty.
    for (int i = 0; i < count; ++i)
        bytes += "v" + QByteArray::number(i) + '\n';
    return bytes;
}

// Splitting a full FieldCount record gives FieldCount + 1 parts, the last one empty, so join puts
// the final newline back. index must be a valid part index, and a value containing '\n' would add
// a field.
QByteArray withField(int index, const QByteArray &value)
{
    QList<QByteArray> parts = numberedRecord(nodeSettingsRecord::FieldCount).split('\n');
    parts[index] = value;
    return parts.join('\n');
}

} // namespace

// QtTest runs the private slots in declaration order. Each X_data slot supplies the rows for the X
// slot of the same name.
class NodeSettingsRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void receivedBytesGoBackUnchanged_data();
    void receivedBytesGoBackUnchanged();
    void fieldCount_data();
    void fieldCount();
    void flagsAndChoices_data();
    void flagsAndChoices();
    void driveMaps_data();
    void driveMaps();
    void subRecordsRoundTrip();
    void templateVariables_data();
    void templateVariables();
    void repositoryIds_data();
    void repositoryIds();
    void rulesSummary();
    void valuesStayOnOneLine();
};

void NodeSettingsRecordTest::receivedBytesGoBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");

    // Sixty-nine fields make up the full record. The fieldCount cases show that a read of this
    // size writes exactly FieldCount lines.
    const QByteArray plain = numberedRecord(69);
    QTest::newRow("69 fields") << plain << plain;
    // Field 6 becomes "2", and fields 9, 17 and 55 become "-1", "%1" and "%2". The expected bytes
    // match the input, so these are stored as text with no parsing or placeholder substitution.
    QTest::newRow("odd values kept as text")
        << withField(6, "2").replace("v9\n", "-1\n").replace("v17\n", "%1\n").replace("v55\n", "%2\n")
        << withField(6, "2").replace("v9\n", "-1\n").replace("v17\n", "%1\n").replace("v55\n", "%2\n");
    QTest::newRow("UTF-8 text") << withField(3, "dispatchér.örtlich") << withField(3, "dispatchér.örtlich");
    // Sixty-nine bare newlines are still a full record, with every field empty.
    QTest::newRow("empty fields") << QByteArray(69, '\n') << QByteArray(69, '\n');
    // The '\r' before '\n' stays in the field, so lines are split on '\n' alone.
    QTest::newRow("a carriage return is data") << withField(2, "C:\\logs\r") << withField(2, "C:\\logs\r");
    // A trailing zero byte is dropped before the fields are split.
    QTest::newRow("the socket's zero byte") << plain + '\0' << plain;
    // Everything from the first zero byte onward is ignored, including newline-terminated text
    // after it.
    QTest::newRow("bytes after a zero byte") << plain + QByteArray("\0junk\n", 6) << plain;
    // Lines past the known fields are kept and written back in order.
    QTest::newRow("fields of a newer node") << plain + "new1\nnew2\n" << plain + "new1\nnew2\n";
    // The missing final newline is added on write.
    QTest::newRow("no final newline") << plain.chopped(1) << plain;
}

// Checks the written bytes first. It then reads Marshall's output into a second record, which must
// compare equal, so a second write gives the same record.
void NodeSettingsRecordTest::receivedBytesGoBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    nodeSettingsRecord record;
    QVERIFY(record.Unmarshall(bytes));
    QCOMPARE(record.Marshall(), written);

    nodeSettingsRecord again;
    QVERIFY(again.Unmarshall(record.Marshall()));
    QVERIFY(again == record);
}

void NodeSettingsRecordTest::fieldCount_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("lastKnown");

    // 67 fields and their newline give 68 parts: enough.
    QTest::newRow("67 parts") << numberedRecord(66) + "v66" << false << "kept";
    QTest::newRow("68 parts") << numberedRecord(67) + "v67" << true << "kept";
    // With 68 full fields, split leaves an empty 69th part, so useSigTermOnUnix reads as the empty
    // string.
    QTest::newRow("68 fields") << numberedRecord(68) << true << "";
    QTest::newRow("69 fields") << numberedRecord(69) << true << "v68";
    // An empty input or too few lines makes Unmarshall return false and leaves both sentinels
    // untouched.
    QTest::newRow("nothing") << QByteArray() << false << "kept";
    // Only the 30 fields before the zero byte count, which is too few, so the 69 fields after it
    // do not rescue the read.
    QTest::newRow("zero byte early") << numberedRecord(30) + '\0' + numberedRecord(69) << false << "kept";
}

// numInstances is field 0 ("v0") and useSigTermOnUnix is field 68 ("v68"). Both start as "kept" so
// the test can tell which fields a read replaced.
void NodeSettingsRecordTest::fieldCount()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QFETCH(QString, lastKnown);
    nodeSettingsRecord record;
    record.setValue(Field::numInstances, QStringLiteral("kept"));
    record.setValue(Field::useSigTermOnUnix, QStringLiteral("kept"));
    QCOMPARE(record.Unmarshall(bytes), read);
    QCOMPARE(record.value(Field::numInstances), read ? QStringLiteral("v0") : QStringLiteral("kept"));
    QCOMPARE(record.value(Field::useSigTermOnUnix), lastKnown);
    // Whatever was read, Marshall writes FieldCount lines. For example, the 68-part input is
    // padded out to 69 newlines.
    if (read)
        QCOMPARE(record.Marshall().count('\n'), nodeSettingsRecord::FieldCount);
}

void NodeSettingsRecordTest::flagsAndChoices_data()
{
    // Columns: the field id, its stored text, and what flag() and index() should return for that
    // text.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("index");

    // flag() is true for any nonzero integer, including 2 and -1. It is false for "0", an empty
    // string and non-numbers, which also give index 0.
    QTest::newRow("flag 1") << int(Field::enableHB) << "1" << true << 1;
    QTest::newRow("flag 2") << int(Field::enableHB) << "2" << true << 2;
    QTest::newRow("flag -1") << int(Field::enableHB) << "-1" << true << -1;
    QTest::newRow("flag 0") << int(Field::enableHB) << "0" << false << 0;
    QTest::newRow("flag empty") << int(Field::enableHB) << "" << false << 0;
    QTest::newRow("flag not a number") << int(Field::enableHB) << "yes" << false << 0;
    // childProcPriority and logSeverityLevel store one above the index, so "3" reads as 2 and "4"
    // as 3. Out-of-range values such as 5 and 7 read as index 0.
    QTest::newRow("child priority High") << int(Field::childProcPriority) << "3" << true << 2;
    QTest::newRow("child priority 0 is Idle") << int(Field::childProcPriority) << "0" << false << 0;
    QTest::newRow("child priority 5 is Idle") << int(Field::childProcPriority) << "5" << true << 0;
    QTest::newRow("severity Debug") << int(Field::logSeverityLevel) << "4" << true << 3;
    QTest::newRow("severity 7 is Severe") << int(Field::logSeverityLevel) << "7" << true << 0;
    // shutdownAction stores the index itself. Values outside its range, 5 and -1, read as index 0.
    QTest::newRow("shutdown Restart") << int(Field::shutdownAction) << "3" << true << 3;
    QTest::newRow("shutdown 5 is Shutdown") << int(Field::shutdownAction) << "5" << true << 0;
    QTest::newRow("shutdown -1 is Shutdown") << int(Field::shutdownAction) << "-1" << true << 0;
    // pythonOutput and winAutomapDisconnectionPolicy pass an out-of-range number, 3 or -1,
    // straight through as the index.
    QTest::newRow("python output 3 selects none") << int(Field::pythonOutput) << "3" << true << 3;
    QTest::newRow("drive policy -1 selects none") << int(Field::winAutomapDisconnectionPolicy) << "-1" << true << -1;
}

void NodeSettingsRecordTest::flagsAndChoices()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, flag);
    QFETCH(int, index);
    nodeSettingsRecord record;
    record.setValue(Field(field), text);
    QCOMPARE(record.flag(Field(field)), flag);
    QCOMPARE(record.index(Field(field)), index);

    // Written back from the control, a choice goes in its stored form.
    record.setIndex(Field(field), record.index(Field(field)));
    // Only these two fields add one when written back. For example, "0" reads as index 0 and is
    // written as "1", and "3" reads as 2 and is written as "3" again.
    const bool plusOne = Field(field) == Field::childProcPriority || Field(field) == Field::logSeverityLevel;
    QCOMPARE(record.value(Field(field)), QString::number(plusOne ? index + 1 : index));
    // setFlag replaces any earlier text with "1" or "0", whatever the field.
    record.setFlag(Field(field), flag);
    QCOMPARE(record.value(Field(field)), flag ? QStringLiteral("1") : QStringLiteral("0"));
}

void NodeSettingsRecordTest::driveMaps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("maps");

    // Entries are separated by '?' and parts by '#': drive, path, connection policy, disconnection
    // policy. Missing policies read as 0, and the "X:" entry with no path is dropped.
    QTest::newRow("two maps, an entry without a path skipped")
        << "Z:#\\\\server\\share#1#2?Y:#\\\\host\\d?X:?"
        << QStringList{"Z: \\\\server\\share 1 2", "Y: \\\\host\\d 0 0"};
    QTest::newRow("connection policy only") << "W:#\\\\a\\b#1?" << QStringList{"W: \\\\a\\b 1 0"};
    // Policies that are not numbers read as 0 rather than failing the whole entry.
    QTest::newRow("policies not numbers") << "V:#\\\\a\\b#x#y?" << QStringList{"V: \\\\a\\b 0 0"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only separators") << "???" << QStringList{};
}

void NodeSettingsRecordTest::driveMaps()
{
    QFETCH(QString, text);
    QFETCH(QStringList, maps);
    nodeSettingsRecord record;
    record.setValue(Field::driveMaps, text);
    QStringList read;
    // Flattens each map into one text so the whole list can be compared with a single QCOMPARE.
    for (const RDriveMap &map : record.driveMaps())
        read << QStringLiteral("%1 %2 %3 %4")
                    .arg(QString::fromUtf8(map.getDrive()), QString::fromUtf8(map.getPath()))
                    .arg(map.getConnectionPolicy())
                    .arg(map.getDisconnectionPolicy());
    QCOMPARE(read, maps);

    // Writing the parsed maps into a fresh record and reading them back must give the same list.
    nodeSettingsRecord written;
    written.setDriveMaps(record.driveMaps());
    QCOMPARE(written.driveMaps(), record.driveMaps());
}

void NodeSettingsRecordTest::subRecordsRoundTrip()
{
    // Sub-records with non-ASCII drive and path text and a 64-bit affinity mask check that the
    // list encodings survive a full Marshall and Unmarshall.
    RTimeRule span;
    span.setType(1);
    span.setAvailability(0);
    span.setRuleTimeSpan(1703376000, 1703548800);
    RTimeRule weekdays;
    weekdays.setType(0);
    weekdays.setRuleTimeSpan(1704139200, 1704495600);
    RPriorityOverride first;
    first.setInstanceId(2);
    first.setInstancePriority(90);
    first.setInstanceProcessPriority(4);
    // The mask has its top bit set, so the text form must carry an unsigned 64-bit value without
    // loss.
    first.setAffinityMask(0xF0F0F0F0F0F0F0F0ull);
    RDriveMap share;
    share.setDrive("Ü:");
    share.setPath("\\\\ßerver\\share");
    share.setConnectionPolicy(1);
    share.setDisconnectionPolicy(2);

    nodeSettingsRecord record;
    record.setTimeRules(Field::availabilityRules, {span, weekdays});
    record.setTimeRules(Field::shutdownRules, {});
    record.setTimeRules(Field::wakeupRules, {weekdays});
    // numInstances is not a rules field, so this call leaves it empty, as
    // read.value(Field::numInstances) shows after the round trip.
    record.setTimeRules(Field::numInstances, {span});   // not a rules field
    record.setPriorityOverrides({first});
    record.setDriveMaps({share});

    nodeSettingsRecord read;
    QVERIFY(read.Unmarshall(record.Marshall()));
    QCOMPARE(read.timeRules(Field::availabilityRules), (QVector<RTimeRule>{span, weekdays}));
    QCOMPARE(read.timeRules(Field::shutdownRules), QVector<RTimeRule>());
    QCOMPARE(read.timeRules(Field::wakeupRules), QVector<RTimeRule>{weekdays});
    QCOMPARE(read.value(Field::numInstances), QString());
    QCOMPARE(read.priorityOverrides(), QVector<RPriorityOverride>{first});
    QCOMPARE(read.driveMaps(), QList<RDriveMap>{share});
    // The list fields must never contain '\n', or they would break the one-line-per-field layout.
    for (Field list : {Field::availabilityRules, Field::priorityOverrides, Field::driveMaps})
        QVERIFY(!read.value(list).contains(QLatin1Char('\n')));

    // A list text that does not read gives no rules rather than half of them.
    read.setValue(Field::availabilityRules, QStringLiteral("1,1,5"));
    QCOMPARE(read.timeRules(Field::availabilityRules), QVector<RTimeRule>());
}

void NodeSettingsRecordTest::templateVariables_data()
{
    // The field holds base64 of newline-separated triples of template id, name and value, as the
    // test body encodes it.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("variables");

    QTest::newRow("two triples") << QByteArray("4\nENABLED\n1\n4\nPATH\n/opt/r\n")
                                 << QStringList{"4 ENABLED 1", "4 PATH /opt/r"};
    // The second triple has no value line, so it is dropped entirely.
    QTest::newRow("last triple without value") << QByteArray("4\nENABLED\n1\n5\nPATH")
                                               << QStringList{"4 ENABLED 1"};
    // A non-numeric id reads as 0 instead of skipping the triple.
    QTest::newRow("id not a number") << QByteArray("x\nENABLED\n0\n") << QStringList{"0 ENABLED 0"};
    QTest::newRow("empty value") << QByteArray("7\nARGS\n\n") << QStringList{"7 ARGS "};
    QTest::newRow("UTF-8 value") << QByteArray("7\nTITLE\nnuit étoilée\n") << QStringList{"7 TITLE nuit étoilée"};
    // The explicit length of 13 (6 bytes, the zero byte, 6 bytes) keeps the bytes after the zero
    // in the QByteArray. The decoder stops at the zero byte, so only the first triple is read.
    QTest::newRow("zero byte ends the text") << QByteArray("1\nA\nb\n\0" "2\nC\nd\n", 13) << QStringList{"1 A b"};
    QTest::newRow("nothing") << QByteArray() << QStringList{};
}

void NodeSettingsRecordTest::templateVariables()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, variables);
    nodeSettingsRecord record;
    // The field stores the base64 as Latin-1 text.
    record.setValue(Field::templateVariables, QString::fromLatin1(text.toBase64()));
    QStringList read;
    for (const nodeSettingsRecord::TemplateVariable &variable : record.templateVariables())
        read << QStringLiteral("%1 %2 %3").arg(variable.templateId).arg(variable.name, variable.value);
    QCOMPARE(read, variables);

    // Writing the parsed variables and reading them back must give the same list.
    nodeSettingsRecord written;
    written.setTemplateVariables(record.templateVariables());
    QCOMPARE(written.templateVariables(), record.templateVariables());
}

void NodeSettingsRecordTest::repositoryIds_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<int>{} << "";
    QTest::newRow("3 then 7") << QList<int>{3, 7} << "3,7";
    QTest::newRow("one") << QList<int>{12} << "12";
}

void NodeSettingsRecordTest::repositoryIds()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, text);
    nodeSettingsRecord record;
    // Ids are written comma-joined with no spaces, and an empty list gives empty text.
    record.setRepositoryIds(ids);
    QCOMPARE(record.value(Field::repositoryIds), text);
    QCOMPARE(record.repositoryIds(), ids);

    // On read, empty and non-numeric items are skipped and " 7" still reads as 7, giving {3, 7}.
    record.setValue(Field::repositoryIds, QStringLiteral("3,,x, 7,"));
    QCOMPARE(record.repositoryIds(), (QList<int>{3, 7}));
}

// The stored "2" for wakeupAtFullLoad appears as "1", so the summary writes it as a flag. The two
// wakeup flags follow, then the rules in RTimeRule::Marshall form, an empty line, and a final "1".
void NodeSettingsRecordTest::rulesSummary()
{
    RTimeRule rule;
    rule.setType(1);
    rule.setRuleTimeSpan(100, 200);
    nodeSettingsRecord record;
    record.setValue(Field::wakeupAtFullLoad, QStringLiteral("2"));
    record.setFlag(Field::wakeupWhenRequiredByPool, false);
    record.setFlag(Field::wakeupMatchAvailability, true);
    record.setTimeRules(Field::availabilityRules, {rule, rule});
    record.setFlag(Field::timeRulesAvailableByDefault, true);
    const QByteArray rules = RTimeRule::Marshall({rule, rule});
    QCOMPARE(record.rulesSummary(), "1\n0\n1\n" + rules + "\n\n1\n");
}

// setValue removes '\n' and zero characters from plain values and from template variable values.
// The record with these stripped values must still round-trip.
void NodeSettingsRecordTest::valuesStayOnOneLine()
{
    nodeSettingsRecord record;
    record.setValue(Field::dispatcherAddress, QStringLiteral("farm\nhost"));
    record.setValue(Field::username, QStringLiteral("ren") + QChar(0) + QStringLiteral("der"));
    // The name "A\nB" is set here but not compared below.
    record.setTemplateVariables({{1, QStringLiteral("A\nB"), QStringLiteral("x\ny")}});
    QCOMPARE(record.value(Field::dispatcherAddress), QStringLiteral("farmhost"));
    QCOMPARE(record.value(Field::username), QStringLiteral("render"));
    // Stripping newlines must not split the variable into more entries.
    QCOMPARE(record.templateVariables().size(), 1);
    QCOMPARE(record.templateVariables().first().value, QStringLiteral("xy"));

    nodeSettingsRecord read;
    QVERIFY(read.Unmarshall(record.Marshall()));
    QVERIFY(read == record);
    // fieldName returns the enumerator's own name as a C string.
    QCOMPARE(QByteArray(nodeSettingsRecord::fieldName(Field::HBResolution)), QByteArray("HBResolution"));
    QCOMPARE(QByteArray(nodeSettingsRecord::fieldName(Field::useSigTermOnUnix)), QByteArray("useSigTermOnUnix"));
}

// Runs every slot with the given command-line arguments and returns QTest::qExec's result, which
// is 0 when all tests pass.
int runNodeSettingsRecordTests(int argc, char **argv)
{
    NodeSettingsRecordTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodesettingsrecord.moc"
