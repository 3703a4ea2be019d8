/*
 * Exercises RPool, the RPools set, the one-line list forms of RTimeRule and RPriorityOverride, and
 * RDispatcherConfiguration. Records are built through small helpers, marshalled to text and
 * unmarshalled again, both as one array and as lines split by TokenizeString. Pool tests also
 * follow the parent pointer of each RPoolItem. After copying, assignment, removal and
 * unmarshalling they check that every member points at the pool holding it. Refusal tests feed
 * damaged text and require Unmarshall to return false and leave the target equal to what it held
 * before.
 */
#include "RecordChecks.h"

#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RPools.h>
#include <rclientlib/RPriorityOverride.h>
#include <rclientlib/RTimeRule.h>
#include <rframework/RStringHelper.h>

#include <QtTest>

#include <limits>

// The administration records beyond the table-driven text-form checks: the
// pool set's operations, pool members and their pool, the one-line lists of
// time rules and priority overrides, and the dispatcher configuration's
// field list.
using namespace RClientLib;

namespace {

RTimeRule rule(int type, int availability, qint64 start, qint64 end)
{
    RTimeRule r;
    r.setType(type);
    r.setAvailability(availability);
    r.setRuleTimeSpan(start, end);
    return r;
}

RPriorityOverride priorityOverride(int id, int priority, int process, quint64 mask)
{
    RPriorityOverride o;
    o.setInstanceId(id);
    o.setInstancePriority(priority);
    o.setInstanceProcessPriority(process);
    o.setAffinityMask(mask);
    return o;
}

// Members are added in list order through addNode, so a repeated pair in the list collapses just
// as a repeated addNode does.
RPool pool(const QByteArray &name, const QList<QPair<QByteArray, QByteArray>> &members)
{
    RPool p;
    p.setName(name);
    for (const auto &member : members)
        p.addNode(member.first, member.second);
    return p;
}

// Every member of the pool names the pool as its parent.
// Read through the const container, which fixes nothing on the way.
bool membersBelongTo(const RPool &p)
{
    for (const RPoolItem &item : p.getInnerNodesContainer())
        if (item.getParent() != &p)
            return false;
    return true;
}

// A pool name with non-ASCII characters, held as UTF-8 bytes, so names beyond ASCII are taken
// through the set's lookups and text form.
const QByteArray farmName = QString::fromUtf8("Ferme – 日本").toUtf8();

} // namespace

class tst_AdminRecords : public QObject
{
    Q_OBJECT

private slots:
    void poolMembers();
    void poolCopiesAreIndependent();
    void poolSetOperations();
    void poolSetCopies();
    void poolSetText_data();
    void poolSetText();
    void poolSetRefusesText_data();
    void poolSetRefusesText();
    void ruleLists();
    void overrideLists();
    void lineListsRefuse_data();
    void lineListsRefuse();
    void dispatcherConfiguration();
};

void tst_AdminRecords::poolMembers()
{
    // Three members that share names or addresses; each name and address pair counts on its own,
    // giving three.
    RPool p = pool("render", {{"node1", "10.0.0.1"}, {"node1", "10.0.0.2"}, {"node2", "10.0.0.1"}});
    QCOMPARE(p.getNodesCount(), 3);
    QCOMPARE(p.indexOfNode("node1", "10.0.0.2"), 1);
    // Name and address must both match; this pair mixes the two and is not found.
    QCOMPARE(p.indexOfNode("node2", "10.0.0.2"), -1);
    QVERIFY(p.containsNode("node2", "10.0.0.1"));

    // A member is the pair of name and address; adding it again changes nothing.
    p.addNode("node1", "10.0.0.2");
    QCOMPARE(p.getNodesCount(), 3);

    p.removeNode("node1", "10.0.0.1");
    p.removeNode("absent", "10.0.0.1");
    // Removing an absent pair changes nothing, so only one of the three is gone.
    QCOMPARE(p.getNodesCount(), 2);
    // With the first member removed, the one that was at index 1 now leads.
    QCOMPARE(p.getNodes().at(0).getHostIp(), QByteArray("10.0.0.2"));
    QVERIFY(membersBelongTo(p));
    // A member taken out by copy still names its pool.
    QCOMPARE(p.getNodes().at(1).getParent(), &p);

    p.addTimeRule(rule(1, 0, 0, 3600));
    p.addTimeRule(rule(0, 1, 86400, 90000));
    QCOMPARE(p.getTimeRules().size(), 2);
    // Time rules keep the order they were added in.
    QCOMPARE(p.getTimeRules().at(1).getRuleStart(), qint64(86400));

    // An unmarshalled pool owns its members.
    RPool back;
    QVERIFY(back.Unmarshall(p.Marshall()));
    QVERIFY(back == p);
    QVERIFY(membersBelongTo(back));
    RPool fromLines;
    // The same text split into lines by TokenizeString must unmarshall as well, and the members
    // must point at the new pool.
    QVERIFY(fromLines.Unmarshall(RFramework::RStringHelper::TokenizeString(p.Marshall(), '\n')));
    QVERIFY(membersBelongTo(fromLines));
}

// Copy construction and assignment must give pools with their own members and time rules; changing
// either result leaves the original's members, names and parent pointers as they were.
void tst_AdminRecords::poolCopiesAreIndependent()
{
    RPool original = pool("a", {{"n1", "1.1.1.1"}, {"n2", "2.2.2.2"}});
    original.addTimeRule(rule(1, 1, 10, 20));

    RPool copy(original);
    RPool assigned;
    assigned = original;
    QVERIFY(copy == original);
    QVERIFY(membersBelongTo(copy));
    QVERIFY(membersBelongTo(assigned));
    // The copy's members are its own: the original's still name the original.
    QVERIFY(membersBelongTo(original));

    copy.addNode("n3", "3.3.3.3");
    // Writable access to the copy's container renames the copy's first member only.
    copy.getInnerNodesContainer()[0].setHostName("renamed");
    assigned.removeNode("n1", "1.1.1.1");
    assigned.setTimeRules({});
    QCOMPARE(original.getNodesCount(), 2);
    QCOMPARE(original.getNodes().at(0).getHostName(), QByteArray("n1"));
    QCOMPARE(original.getTimeRules().size(), 1);
    QVERIFY(membersBelongTo(original));
    QVERIFY(membersBelongTo(copy));
}

void tst_AdminRecords::poolSetOperations()
{
    RPools pools;
    QCOMPARE(pools.getPoolsCount(), 0);
    QVERIFY(pools.getPoolsContainingNode("n", "ip").isEmpty());

    RPool source = pool("Lighting", {{"n1", "10.0.0.1"}});
    pools.addPool(source);
    pools.addPool(pool(farmName, {}));
    pools.addPool(pool("Comp", {{"n1", "10.0.0.1"}, {"n2", "10.0.0.2"}}));

    // The set keeps its own copy.
    source.setName("changed");
    QVERIFY(!pools.containsPool("changed"));
    QVERIFY(pools.containsPool(farmName));
    QVERIFY(!pools.containsPool("lighting")); // names compare exactly
    QCOMPARE(pools.getPoolsCount(), 3);

    RPool *comp = pools.getPool("Comp");
    QVERIFY(comp);
    // indexOfPool takes a pointer; a pool outside the set gives -1.
    QCOMPARE(pools.indexOfPool(comp), 2);
    QCOMPARE(pools.indexOfPool(&source), -1);
    // The inner container holds pointers, and the one at index 2 is the same pointer getPool
    // returned.
    QCOMPARE(pools.getInnerPoolsContainer().at(2), comp);

    QCOMPARE(pools.getPoolsContainingNode("n1", "10.0.0.1"),
             (QList<QByteArray>{"Lighting", "Comp"}));
    QVERIFY(pools.poolContainsNode("Comp", "n2", "10.0.0.2"));
    QVERIFY(!pools.poolContainsNode("Lighting", "n2", "10.0.0.2"));
    QVERIFY(!pools.poolContainsNode("absent", "n1", "10.0.0.1"));

    pools.addNode(farmName, "n9", "10.0.0.9");
    pools.addNode("absent", "n9", "10.0.0.9");
    QVERIFY(pools.poolContainsNode(farmName, "n9", "10.0.0.9"));
    pools.removeNode("Comp", "n1", "10.0.0.1");
    // Removing n1 from Comp leaves Lighting as the only pool that holds it.
    QCOMPARE(pools.getPoolsContainingNode("n1", "10.0.0.1"), QList<QByteArray>{"Lighting"});

    // Renaming works in place and only on the set's own records.
    pools.renamePool(comp, "Compositing");
    QCOMPARE(pools.getPool("Compositing"), comp);
    pools.renamePool(&source, "Other");
    QVERIFY(!pools.containsPool("Other"));

    // Removing keeps the others in order and at their addresses.
    RPool *first = pools.getPool("Lighting");
    pools.removePool(farmName);
    pools.removePool("absent");
    QCOMPARE(pools.getPoolsCount(), 2);
    QCOMPARE(pools.getInnerPoolsContainer().at(0), first);
    QCOMPARE(pools.getInnerPoolsContainer().at(1), comp);
    // Members of a remaining pool still point at it after another pool was removed.
    QCOMPARE(comp->getNodes().at(0).getParent(), comp);

    // getPools returns the pools by value, so the copies are compared with the set's own record by
    // content.
    const QVector<RPool> copies = pools.getPools();
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.at(1).getName(), QByteArray("Compositing"));
    QVERIFY(copies.at(1) == *comp);

    pools.clear();
    QCOMPARE(pools.getPoolsCount(), 0);
    // After clear, getPool answers a null pointer for a name that was there before.
    QVERIFY(!pools.getPool("Compositing"));
}

void tst_AdminRecords::poolSetCopies()
{
    // The model's pattern: copy the staging set, then empty it.
    RPools received;
    received.addPool(pool("a", {{"n1", "1.1.1.1"}}));
    received.addPool(pool("b", {{"n2", "2.2.2.2"}, {"n3", "3.3.3.3"}}));
    RPools shown;
    shown.addPool(pool("old", {}));
    // Assignment replaces the old content; clearing the source afterwards must leave the assigned
    // set intact.
    shown = received;
    received.clear();
    QCOMPARE(shown.getPoolsCount(), 2);
    QCOMPARE(shown.getPool("b")->getNodesCount(), 2);
    QVERIFY(!shown.containsPool("old"));
    for (RPool *p : shown.getInnerPoolsContainer())
        QVERIFY(membersBelongTo(*p));

    RPools copy(shown);
    QVERIFY(copy == shown);
    copy.getPool("a")->addNode("n4", "4.4.4.4");
    QVERIFY(copy != shown);
    QCOMPARE(shown.getPool("a")->getNodesCount(), 1);
    // Copy construction creates new pool objects, so the same name leads to different addresses in
    // the two sets.
    QVERIFY(copy.getPool("a") != shown.getPool("a"));
}

void tst_AdminRecords::poolSetText_data()
{
    // Each row sets the number of pools and the fill variant of the first pool.
    QTest::addColumn<int>("poolCount");
    QTest::addColumn<int>("variant");
    QTest::newRow("no pools") << 0 << 0;
    QTest::newRow("one empty pool") << 1 << 0;
    QTest::newRow("escapes and extremes") << 2 << 1;
    QTest::newRow("many non-ascii pools") << 60 << 2;
}

void tst_AdminRecords::poolSetText()
{
    QFETCH(int, poolCount);
    QFETCH(int, variant);
    RPools pools;
    for (int i = 0; i < poolCount; ++i)
        pools.addPool(RecordChecks::filledRecord<RPool>(i == 0 ? variant : i % 3));

    const QByteArray text = pools.Marshall();
    RPools back;
    // The target starts with a stale pool, which a successful Unmarshall must replace rather than
    // keep beside the new ones.
    back.addPool(pool("stale", {}));
    QVERIFY(back.Unmarshall(text));
    QVERIFY(back == pools);
    // Marshalling the result again gives byte-identical text.
    QCOMPARE(back.Marshall(), text);
    for (RPool *p : back.getInnerPoolsContainer())
        QVERIFY(membersBelongTo(*p));

    RPools fromLines;
    QVERIFY(fromLines.Unmarshall(RFramework::RStringHelper::TokenizeString(text, '\n')));
    QVERIFY(fromLines == pools);
}

void tst_AdminRecords::poolSetRefusesText_data()
{
    RPools pools;
    pools.addPool(RecordChecks::filledRecord<RPool>(1));
    pools.addPool(pool("b", {{"n", "1.2.3.4"}}));
    const QByteArray text = pools.Marshall();
    const QList<QByteArray> lines = text.split('\n');

    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("count only") << QByteArray("2");
    // text.mid(1) drops the first byte, taken here as the one-digit pool count, and another digit
    // takes its place.
    QTest::newRow("count too high") << QByteArray("3") + text.mid(1);
    QTest::newRow("count too low") << QByteArray("1") + text.mid(1);
    QTest::newRow("negative count") << QByteArray("-1");
    // A count at the top of the int range, followed by a single line.
    QTest::newRow("huge count") << QByteArray("2147483647\n1");
    // The marshalled lines with the last one dropped.
    QTest::newRow("last line missing") << lines.mid(0, lines.size() - 1).join('\n');
    QTest::newRow("final newline") << text + "\n";
    QTest::newRow("extra line") << text + "\nx";
    QTest::newRow("garbage") << QByteArray("\\q\n\\q\n\\q");
    // A NUL byte ahead of otherwise valid text.
    QTest::newRow("NUL first") << QByteArray(1, '\0') + text;
}

void tst_AdminRecords::poolSetRefusesText()
{
    QFETCH(QByteArray, text);
    RPools pools;
    pools.addPool(pool("kept", {{"n", "1.1.1.1"}}));
    const RPools before = pools;
    RPool *kept = pools.getPool("kept");
    // On failure the set keeps its content and even the address of its pool.
    QVERIFY(!pools.Unmarshall(text));
    QVERIFY(pools == before);
    QCOMPARE(pools.getPool("kept"), kept);
    // Text holding a NUL is checked only as one array, not split into lines.
    if (!text.contains('\0')) {
        QVERIFY(!pools.Unmarshall(RFramework::RStringHelper::TokenizeString(text, '\n')));
        QVERIFY(pools == before);
    }
}

void tst_AdminRecords::ruleLists()
{
    // An empty list marshals to empty text, and empty text unmarshals into an empty list,
    // replacing the rule that was there.
    QVERIFY(RTimeRule::Marshall({}).isEmpty());
    QVector<RTimeRule> rules{rule(1, 1, 0, 1)};
    QVERIFY(RTimeRule::Unmarshall(QByteArray(), rules));
    QVERIFY(rules.isEmpty());

    const QVector<RTimeRule> many{
        rule(1, 1, 1700000000, 1700086399), rule(0, 0, -1, std::numeric_limits<qint64>::max()),
        rule(-5, 7, std::numeric_limits<qint64>::min(), 0), rule(0, 1, 4294967295LL, 4294967296LL)};
    const QByteArray line = RTimeRule::Marshall(many);
    // The whole list fits on one line, with no line feed or carriage return.
    QVERIFY(!line.contains('\n'));
    QVERIFY(!line.contains('\r'));
    QVERIFY(RTimeRule::Unmarshall(line, rules));
    QCOMPARE(rules, many);
    qint64 start = 0, end = 0;
    rules.at(1).getRuleTimeSpan(start, end);
    QCOMPARE(start, qint64(-1));
    QCOMPARE(end, std::numeric_limits<qint64>::max());

    // A long list, and the trailing zero a socket payload carries.
    QVector<RTimeRule> long_;
    for (int i = 0; i < 500; ++i)
        long_.append(rule(i % 2, (i + 1) % 2, i * 86400LL, i * 86400LL + 3600));
    // One NUL byte after the list is accepted and leaves the 500 rules unchanged.
    QVERIFY(RTimeRule::Unmarshall(RTimeRule::Marshall(long_) + QByteArray(1, '\0'), rules));
    QCOMPARE(rules, long_);
}

void tst_AdminRecords::overrideLists()
{
    QVERIFY(RPriorityOverride::Marshall({}).isEmpty());
    const QVector<RPriorityOverride> overrides{
        priorityOverride(1, 1, 2, 0),
        priorityOverride(512, 65535, 4, std::numeric_limits<quint64>::max()),
        priorityOverride(-3, 0, 0, Q_UINT64_C(1) << 63)};
    const QByteArray line = RPriorityOverride::Marshall(overrides);
    QVERIFY(!line.contains('\n'));
    QVector<RPriorityOverride> back;
    QVERIFY(RPriorityOverride::Unmarshall(line, back));
    QCOMPARE(back, overrides);
    QCOMPARE(back.at(1).getAffinityMask(), std::numeric_limits<quint64>::max());
}

void tst_AdminRecords::lineListsRefuse_data()
{
    QTest::addColumn<QByteArray>("ruleText");
    QTest::addColumn<QByteArray>("overrideText");
    const QByteArray rules = RTimeRule::Marshall({rule(1, 1, 10, 20), rule(0, 0, 30, 40)});
    const QByteArray overrides =
        RPriorityOverride::Marshall({priorityOverride(1, 2, 3, 4), priorityOverride(5, 6, 7, 8)});
    // Each row applies the same damage to both lists, so a single row checks both parsers.
    auto both = [&](const char *name, auto change) {
        QTest::newRow(name) << change(rules) << change(overrides);
    };
    // Cuts the text at its last comma, dropping the final field.
    both("field missing", [](QByteArray t) { return t.left(t.lastIndexOf(',')); });
    both("extra field", [](QByteArray t) { return t + ",1"; });
    both("trailing separator", [](QByteArray t) { return t + ";"; });
    // Doubling every separator puts an empty record between each pair of records.
    both("empty record", [](QByteArray t) { return t.replace(";", ";;"); });
    both("separator only", [](QByteArray) { return QByteArray(";"); });
    both("newline", [](QByteArray t) { return t + "\n"; });
    both("multi-line form", [](QByteArray t) { return t.replace(',', '\n'); });
    both("blank", [](QByteArray t) { return " " + t; });
    both("letters", [](QByteArray t) { return t.replace('1', 'x'); });
    // Inserting .5 before every comma turns the numbers into fractions.
    both("fraction", [](QByteArray t) { return t.replace(",", ".5,"); });
    // The first byte becomes a 20-digit number, larger than any 64-bit integer.
    both("overflow", [](QByteArray t) { return "99999999999999999999" + t.mid(1); });
    both("NUL inside", [](QByteArray t) { return t.left(3) + QByteArray(1, '\0') + t.mid(3); });
    QTest::newRow("trailing comma, negative mask")
        << QByteArray("1,1,0,0,") << QByteArray("1,1,2,-1");
}

// A refused line must leave the target vector exactly as it was before the call.
void tst_AdminRecords::lineListsRefuse()
{
    QFETCH(QByteArray, ruleText);
    QFETCH(QByteArray, overrideText);
    const QVector<RTimeRule> rulesBefore{rule(1, 0, 5, 6)};
    QVector<RTimeRule> rules = rulesBefore;
    QVERIFY(!RTimeRule::Unmarshall(ruleText, rules));
    QCOMPARE(rules, rulesBefore);

    const QVector<RPriorityOverride> overridesBefore{priorityOverride(2, 3, 4, 5)};
    QVector<RPriorityOverride> overrides = overridesBefore;
    QVERIFY(!RPriorityOverride::Unmarshall(overrideText, overrides));
    QCOMPARE(overrides, overridesBefore);
}

void tst_AdminRecords::dispatcherConfiguration()
{
    // Two, six, 28, 22, six, 16, 16, eight, 34 and 31 fields in the ten groups.
    QCOMPARE(RDispatcherConfiguration::FieldCount, 169);
    QCOMPARE(QByteArray(RDispatcherConfiguration::FieldNames[0]),
             QByteArray("GeneralStartDispatcher"));
    QCOMPARE(QByteArray(RDispatcherConfiguration::FieldNames[168]), QByteArray("PostChunkTimeout"));

    // Fields of every group are set through the group and travel together.
    RDispatcherConfiguration config;
    // A template of 4000 bytes, the short block repeated a thousand times.
    config.mail().setMailTemplateLogEntry(QByteArray("w6k=").repeated(1000));
    config.behaviours().setDriveMaps({RDriveMap(), RDriveMap()});
    config.network().setNetworkClientsPort(65535);
    // Backslashes, a space and a closing CR LF, so escaping must carry them through the text form.
    config.actions().setPostChunkAction("C:\\actions\\post chunk.bat\r\n");
    // maps is a local copy; the changes reach the configuration only through the setDriveMaps call
    // below.
    QVector<RDriveMap> maps = config.getDriveMaps();
    maps[1].setDrive("X:");
    maps[1].setPath("\\\\server\\share");
    maps[1].setDisconnectionPolicy(2);
    config.behaviours().setDriveMaps(maps);

    RDispatcherConfiguration back;
    QVERIFY(back.Unmarshall(config.Marshall()));
    QVERIFY(back == config);
    // The backslashes of the path come back unchanged.
    QCOMPARE(back.behaviours().getDriveMaps().at(1).getPath(), QByteArray("\\\\server\\share"));
    QCOMPARE(back.getPostChunkAction(), QByteArray("C:\\actions\\post chunk.bat\r\n"));
}

// Runs this class's test slots with QTest::qExec and returns its result, which is zero when every
// test passes.
int runAdminRecordsTests(int argc, char **argv)
{
    tst_AdminRecords tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_adminrecords.moc"
