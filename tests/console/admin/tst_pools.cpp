/*
 * Drives the pool editing dialog, the pool features dialog and the pool snapshot reader and writer
 * against console pool models filled by small helpers. The editor takes the console's model and a
 * function listing instances, and works on its own edited copy. That copy reaches the console only
 * through applyToModel. Modal prompts are answered by a driver whose typed names and button
 * presses are queued before the call that opens them, and checked through the dialog texts it saw.
 * Time-zone cases run under a guard that sets the zone for one scope, and paint checks record the
 * regions a view repaints.
 */
#include <ModalDialogDriver.h>
#include <ScreenshotSkin.h>
#include <TestProfile.h>
#include <TimeZoneGuard.h>

#include <admin/ConfigurePools.h>
#include <admin/poolFeaturesDlg.h>
#include <admin/poolSnapshot.h>
#include <admin/poolsModel.h>
#include <rclientlib/RPool.h>

#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeView>
#include <QItemSelection>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using RClientLib::RNode;
using RClientLib::RPool;
using RClientLib::RTimeRule;

namespace {

// Members are added in list order, which the snapshot round trip expects to survive.
RPool makePool(const QByteArray &name, const QList<QPair<QByteArray, QByteArray>> &members = {})
{
    RPool pool;
    pool.setName(name);
    for (const auto &member : members)
        pool.addNode(member.first, member.second);
    return pool;
}

void fill(poolsModel &model, const QList<RPool> &pools)
{
    for (const RPool &pool : pools)
        model.addPool(pool);
}

// Names in the order the model holds its pools.
QStringList poolNames(const poolsModel &model)
{
    QStringList names;
    for (const RPool *pool : model.shownPools().getInnerPoolsContainer())
        names << QString::fromUtf8(pool->getName());
    return names;
}

// Seconds since the epoch for an ISO instant, so expected rule times can be written in UTC.
qint64 utcSeconds(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// Uses the system locale's short format, so expected date cells match whatever locale the test
// runs under.
QString shortDate(int year, int month, int day)
{
    return QLocale::system().toString(QDate(year, month, day), QLocale::ShortFormat);
}

// Joins a pool's members as host@ip, comma separated, in stored order. An absent pool or one with
// no members gives an empty string.
QString members(const poolsModel &model, const QString &pool)
{
    QStringList names;
    for (const RPool *record : model.shownPools().getInnerPoolsContainer()) {
        if (QString::fromUtf8(record->getName()) != pool)
            continue;
        for (const auto &item : record->getInnerNodesContainer())
            names << QString::fromUtf8(item.getHostName() + "@" + item.getHostIp());
    }
    return names.join(QLatin1Char(','));
}

// The instance name and the host name differ ("-host" is added), so tests can tell which one the
// editor uses. The hosts list and moved pool members both show the instance name. The default RAM
// figure reads as 16 GB in the hosts list.
RNode makeNode(const QByteArray &name, const QByteArray &address, const QByteArray &ram = "17179869184 0")
{
    RNode node;
    node.setInstanceName(name);
    node.setHostIP(address);
    node.setHostName(name + "-host");
    node.setPhysicalCpusCount(2);
    node.setPhysicalCoresCount(16);
    node.setRamUsage(ram);
    node.setPlatformDescription("Linux");
    return node;
}

// Finds a push button by object name; returns null when the dialog has none.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// Selects the pools editor's rows whose first column reads one of the names.
void selectRows(ConfigurePools &editor, const QStringList &names)
{
    auto *view = editor.findChild<QTreeView *>(QStringLiteral("poolsView"));
    // Expanding first makes member rows reachable for selection. Clearing makes the given names
    // replace the old selection rather than add to it.
    view->expandAll();
    view->selectionModel()->clearSelection();
    QAbstractItemModel *model = view->model();
    // A std::function lets the lambda call itself, walking pool and member rows at every depth.
    std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (names.contains(index.data().toString()))
                view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            visit(index);
        }
    };
    visit(QModelIndex());
}

QStringList listedInstances(ConfigurePools &editor)
{
    // Column 0 of each top-level item, the instance name.
    auto *hosts = editor.findChild<QTreeWidget *>(QStringLiteral("hostsView"));
    QStringList names;
    for (int row = 0; row < hosts->topLevelItemCount(); ++row)
        names << hosts->topLevelItem(row)->text(0);
    return names;
}

// The region a widget painted since it was last cleared.
class PaintRecorder : public QObject
{
public:
    // Watches the widget from construction on.
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Paint regions accumulate until the test resets painted to an empty region.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Passing on to the base filter lets the paint proceed unchanged.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestPools : public QObject
{
    Q_OBJECT

private slots:
    // A member added to or removed from a pool changes the Count its row
    // shows, and the row says so, so that a view showing it paints anew.
    void countFollowsMembers()
    {
        poolsModel model;
        fill(model, {makePool("other"), makePool("render", {{"n1", "10.0.0.1"}})});
        // Row 1 is "render"; the other pool sits at row 0.
        const QModelIndex count = model.index(1, poolsModel::CountColumn);
        QCOMPARE(count.data().toInt(), 1);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // True when any recorded dataChanged range, from its top-left to its bottom-right index,
        // covers the count cell.
        const auto told = [&] {
            for (const QList<QVariant> &signal : changed)
                if (QItemSelection(signal.at(0).toModelIndex(), signal.at(1).toModelIndex()).contains(count))
                    return true;
            return false;
        };
        model.addNode(QStringLiteral("render"), QStringLiteral("n2"), QStringLiteral("10.0.0.2"));
        QCOMPARE(count.data().toInt(), 2);
        QVERIFY(told());
        // Cleared so the removal must send its own signal.
        changed.clear();
        model.removeNode(QStringLiteral("render"), QStringLiteral("n1"), QStringLiteral("10.0.0.1"));
        QCOMPARE(count.data().toInt(), 1);
        QVERIFY(told());
    }

    // In the editor, every "<<" and ">>" repaints the pool's Count with its
    // new number, not the first one only, and the pool's row keeps its
    // height.
    void editorCountFollowsEveryMove()
    {
        poolsModel console;
        fill(console, {makePool("render", {{"n1", "10.0.0.1"}})});
        const QVector<RNode> nodes{makeNode("n1", "10.0.0.1"), makeNode("n2", "10.0.0.2"),
                                   makeNode("n3", "10.0.0.3"), makeNode("n4", "10.0.0.4")};
        // The editor lists instances by calling the given function, here always the same four
        // nodes.
        ConfigurePools editor(&console, [nodes] { return nodes; });
        // Dressed as the console dresses it, the icons given after the
        // editor is made, as the console gives them.
        Screenshot::applySkin(*qApp, QStringLiteral("Flat dark"));
        // Restores the application's style sheet on leaving, even when a check fails.
        const auto undress = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        QPixmap picture(16, 16);
        picture.fill(Qt::darkCyan);
        editor.setIcons(QIcon(picture), QIcon(picture));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *view = editor.findChild<QTreeView *>(QStringLiteral("poolsView"));
        auto *hosts = editor.findChild<QTreeWidget *>(QStringLiteral("hostsView"));
        // Height of the pool row before any move, compared after each move.
        const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
        QAbstractItemModel *shown = view->model();
        // Found by header text rather than by a fixed index.
        int countColumn = -1;
        for (int column = 0; column < shown->columnCount(); ++column)
            if (shown->headerData(column, Qt::Horizontal).toString() == QLatin1String("Count"))
                countColumn = column;
        QVERIFY(countColumn >= 0);
        const QModelIndex count = shown->index(0, countColumn);
        // Records only the viewport, where the rows paint.
        PaintRecorder recorder(view->viewport());
        // Holds when the count cell reads the expected number and its rectangle lies inside what
        // was repainted.
        const auto repaintedWith = [&](int members) {
            return count.data().toInt() == members && recorder.painted.contains(view->visualRect(count));
        };

        // The pool folded, as it opens: nothing else repaints its row.
        selectRows(editor, {"render"});
        view->collapseAll();
        // n1 is already in the pool and so is not listed. Each pass moves the top listed instance
        // in, taking the pool from 2 to 4 members.
        for (int members = 2; members <= 4; ++members) {
            // QTRY retries until the condition holds or its timeout passes.
            QTRY_VERIFY(hosts->topLevelItemCount() > 0);
            hosts->topLevelItem(0)->setSelected(true);
            // Reset just before the click, so only the click's repaint counts.
            recorder.painted = QRegion();
            QTest::mouseClick(button(&editor, "moveLeft"), Qt::LeftButton);
            QTRY_VERIFY2(repaintedWith(members), qPrintable(QString::number(members)));
            QCOMPARE(view->visualRect(count).height(), rowHeight);
        }
        // Takes members n4, n3 and n2 out one at a time, folding the pool again after each
        // selection, back down to one member.
        for (int members = 3; members >= 1; --members) {
            selectRows(editor, {QStringLiteral("n%1").arg(members + 1)});
            view->collapseAll();
            recorder.painted = QRegion();
            QTest::mouseClick(button(&editor, "moveRight"), Qt::LeftButton);
            QTRY_VERIFY2(repaintedWith(members), qPrintable(QString::number(members)));
        }
    }

    // Two pools with two members each come back as they were, in order,
    // without time rules.
    void snapshotRoundTrip()
    {
        poolsModel source;
        // n2 comes before n1, to check that order is kept rather than sorted.
        RPool first = makePool("render", {{"n2", "10.0.0.2"}, {"n1", "10.0.0.1"}});
        first.setNodesPriority(5);
        first.setHasJobsPriority(true);
        first.setAutoPoolIpFilter("10.0.0.0/24");
        first.setAutoPoolHostnameFilter("rnd");
        // A rule the snapshot does not carry back.
        first.addTimeRule(RTimeRule());
        fill(source, {first, makePool("Comp", {{"c1", "10.0.1.1"}, {"c2", "10.0.1.2"}})});
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        QVERIFY(poolSnapshot::write(&file, source));
        file.close();
        // The XML declaration and document type are written first.
        QVERIFY(file.data().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Rovane>"));

        poolsModel target;
        // A pool already present, which reading must replace.
        fill(target, {makePool("old")});
        file.open(QIODevice::ReadOnly);
        QVERIFY(poolSnapshot::read(&file, &target));
        QCOMPARE(poolNames(target), (QStringList{"render", "Comp"}));
        QCOMPARE(members(target, "render"), QStringLiteral("n2@10.0.0.2,n1@10.0.0.1"));
        QCOMPARE(members(target, "Comp"), QStringLiteral("c1@10.0.1.1,c2@10.0.1.2"));
        const RPool *read = target.shownPools().getInnerPoolsContainer().first();
        QCOMPARE(read->getNodesPriority(), 5);
        QVERIFY(read->getHasJobsPriority());
        // Nodes priority was given a value but its flag was left unset, and the flag stays unset
        // after the round trip.
        QVERIFY(!read->getHasNodesPriority());
        QCOMPARE(read->getAutoPoolIpFilter(), QByteArray("10.0.0.0/24"));
        QCOMPARE(read->getAutoPoolHostnameFilter(), QByteArray("rnd"));
        QVERIFY(read->getTimeRules().isEmpty());
    }

    void snapshotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("pools");
        // Refused files must leave this pool in place.
        const QStringList kept{"kept"};
        // The root element is right, but its version attribute is not.
        QTest::newRow("other version") << QByteArray("<Rovane version=\"7.0\"><rootPool><name>a</name></rootPool></Rovane>")
                                       << false << kept;
        QTest::newRow("other root") << QByteArray("<Pools version=\"8.0\"/>") << false << kept;
        QTest::newRow("not xml") << QByteArray("pools: a, b") << false << kept;
        QTest::newRow("empty file") << QByteArray() << false << kept;
        // A valid snapshot with no pools is accepted and removes every pool.
        QTest::newRow("no pool") << QByteArray("<Rovane version=\"8.0\"/>") << true << QStringList();
        // Unknown elements are skipped with their contents: the pool inside "extra" and the name
        // inside "colour" are not taken. Two pools sharing a name both load.
        QTest::newRow("unknown elements skipped")
            << QByteArray("<Rovane version=\"8.0\"><extra><rootPool><name>x</name></rootPool></extra>"
                          "<rootPool><colour><name>y</name></colour><name>a</name>"
                          "<item><port>1</port><name>n</name><ip>1.2.3.4</ip></item></rootPool>"
                          "<rootPool><name>a</name></rootPool></Rovane>")
            << true << QStringList{"a", "a"};
    }

    // A refused file changes nothing; a good one replaces every pool.
    void snapshotRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QFETCH(QStringList, pools);
        poolsModel model;
        fill(model, {makePool("kept")});
        QBuffer file(&content);
        file.open(QIODevice::ReadOnly);
        QString reason;
        // On refusal a reason string must come back.
        QCOMPARE(poolSnapshot::read(&file, &model, &reason), accepted);
        QCOMPARE(poolNames(model), pools);
        if (!accepted)
            QVERIFY(!reason.isEmpty());
    }

    // A device that takes no bytes is a failed export, not a success.
    void snapshotWriteFailureReported()
    {
        poolsModel model;
        fill(model, {makePool("render", {{"n1", "10.0.0.1"}})});
        // Opened read-only, so every write fails.
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        QVERIFY(!poolSnapshot::write(&readOnly, model));
    }

    // Names are unique without regard to case; empty names are refused on
    // creating and renaming; a rename to its own name passes.
    void poolNamePrompts()
    {
        poolsModel console;
        fill(console, {makePool("Render")});
        // No instance source is given; this test lists no instances.
        ConfigurePools editor(&console, {});
        {
            // Each typeText answers the next name prompt and each pressButton closes the next
            // message: "render" clashes, the empty name is refused, "Comp" is created.
            ModalDialogDriver driver;
            driver.typeText(QStringLiteral("render"))
                .pressButton(QStringLiteral("OK"))
                .typeText(QString())
                .pressButton(QStringLiteral("OK"))
                .typeText(QStringLiteral("Comp"));
            editor.createPool();
            editor.createPool();
            editor.createPool();
            QVERIFY(driver.waitUntilDone());
            // "render" was refused beside "Render", so the clash check ignores case.
            QCOMPARE(poolNames(*editor.editedModel()), (QStringList{"Render", "Comp"}));
            QVERIFY(driver.seenDialogs().filter(QStringLiteral("Pool name already exists!")).size() == 1);
            QVERIFY(driver.seenDialogs().filter(QStringLiteral("Pool name is empty or forbidden!")).size() == 1);
        }

        selectRows(editor, {"Render"});
        // Rename is enabled when a single pool is selected.
        QVERIFY(button(&editor, "renamePool")->isEnabled());
        ModalDialogDriver renames;
        // Three prompts: "RENDER", answered by a message closed with OK; "Render", its own name,
        // which passes with no message; and an empty name, refused.
        renames.typeText(QStringLiteral("RENDER"))
            .pressButton(QStringLiteral("OK"))
            .typeText(QStringLiteral("Render"))
            .typeText(QString())
            .pressButton(QStringLiteral("OK"));
        editor.renamePool();
        editor.renamePool();
        editor.renamePool();
        QVERIFY(renames.waitUntilDone());
        QCOMPARE(poolNames(*editor.editedModel()), (QStringList{"Render", "Comp"}));
        QVERIFY(renames.seenDialogs().filter(QStringLiteral("Pool name cannot be empty!")).size() == 1);
        // The console's pools never saw any of it.
        QCOMPARE(poolNames(console), QStringList{"Render"});
    }

    // The instances list shows what no selected pool holds; "<<" adds to
    // the first selected pool; ">>" takes members out; the buttons follow
    // the kind of selection.
    void membersMoveBetweenLists()
    {
        poolsModel console;
        fill(console, {makePool("a", {{"n1", "10.0.0.1"}}), makePool("b", {{"n2", "10.0.0.2"}})});
        // The last node shares n1's name but not its address, so it counts as a different
        // instance.
        const QVector<RNode> nodes{makeNode("n1", "10.0.0.1"), makeNode("n2", "10.0.0.2"),
                                   makeNode("n3", "10.0.0.3", "1610612736"), makeNode("n1", "10.0.9.9")};
        ConfigurePools editor(&console, [nodes] { return nodes; });
        // With no pool selected, nothing is listed.
        QVERIFY(listedInstances(editor).isEmpty());
        QVERIFY(button(&editor, "createPool")->isEnabled());
        QVERIFY(!button(&editor, "deletePool")->isEnabled());

        selectRows(editor, {"a", "b"});
        QCOMPARE(listedInstances(editor), (QStringList{"n1", "n3"}));
        auto *hosts = editor.findChild<QTreeWidget *>(QStringLiteral("hostsView"));
        const QTreeWidgetItem *n3 = hosts->topLevelItem(1);
        // CPU and core counts come from makeNode. n3's RAM figure reads 1.5 GB, the default figure
        // 16 GB.
        QCOMPARE(n3->text(4), QStringLiteral("2 Unit(s) 16 Core(s)"));
        QCOMPARE(n3->text(5), QStringLiteral("1.5 GB"));
        QCOMPARE(hosts->topLevelItem(0)->text(5), QStringLiteral("16 GB"));
        // Rename needs exactly one pool; duplicate accepts several.
        QVERIFY(!button(&editor, "renamePool")->isEnabled());
        QVERIFY(button(&editor, "duplicatePool")->isEnabled());

        hosts->topLevelItem(1)->setSelected(true);
        QVERIFY(button(&editor, "moveLeft")->isEnabled());
        // Adds the selected instance to the first selected pool only.
        editor.moveLeft();
        QCOMPARE(members(*editor.editedModel(), "a"), QStringLiteral("n1@10.0.0.1,n3@10.0.0.3"));
        QCOMPARE(members(*editor.editedModel(), "b"), QStringLiteral("n2@10.0.0.2"));
        QCOMPARE(listedInstances(editor), QStringList{"n1"});

        // Selecting members alone lists no instances and enables taking them out, but not deleting
        // a pool.
        selectRows(editor, {"n1", "n2"});
        QVERIFY(listedInstances(editor).isEmpty());
        QVERIFY(button(&editor, "moveRight")->isEnabled());
        QVERIFY(!button(&editor, "deletePool")->isEnabled());
        editor.moveRight();
        QCOMPARE(members(*editor.editedModel(), "a"), QStringLiteral("n3@10.0.0.3"));
        QCOMPARE(members(*editor.editedModel(), "b"), QString());

        // A pool and a member selected together enable neither action.
        selectRows(editor, {"a", "n3"});
        QVERIFY(!button(&editor, "moveRight")->isEnabled());
        QVERIFY(!button(&editor, "deletePool")->isEnabled());

        QList<RPool *> edited;
        // The caller owns the returned copies and frees them.
        editor.getPools(edited);
        QCOMPARE(edited.size(), 2);
        qDeleteAll(edited);
        // Only now do the console's pools change.
        editor.applyToModel(&console);
        QCOMPARE(members(console, "a"), QStringLiteral("n3@10.0.0.3"));
    }

    void duplicateAndDelete()
    {
        poolsModel console;
        RPool pool = makePool("a", {{"n1", "10.0.0.1"}});
        pool.setJobsPriority(7);
        pool.addTimeRule(RTimeRule());
        fill(console, {pool, makePool("b")});
        ConfigurePools editor(&console, {});
        selectRows(editor, {"a"});
        {
            ModalDialogDriver driver;
            // Names the copy, which must carry the jobs priority, the time rule and the members.
            driver.typeText(QStringLiteral("copy"));
            editor.duplicatePool();
            QVERIFY(driver.waitUntilDone());
        }
        const RPool *copy = editor.editedModel()->shownPools().getPool("copy");
        QVERIFY(copy);
        QCOMPARE(copy->getJobsPriority(), 7);
        QCOMPARE(copy->getTimeRules().size(), 1);
        QCOMPARE(members(*editor.editedModel(), "copy"), QStringLiteral("n1@10.0.0.1"));

        selectRows(editor, {"a", "b"});
        {
            // Refusing the question deletes nothing.
            ModalDialogDriver no;
            no.pressButton(QStringLiteral("No"));
            editor.deletePool();
            QVERIFY(no.waitUntilDone());
            QCOMPARE(poolNames(*editor.editedModel()).size(), 3);
        }
        ModalDialogDriver yes;
        yes.pressButton(QStringLiteral("Yes"));
        // Accepting deletes every selected pool.
        editor.deletePool();
        QVERIFY(yes.waitUntilDone());
        QCOMPARE(poolNames(*editor.editedModel()), QStringList{"copy"});
    }

    // The rules list shows a rule's stored instants in local time, as the
    // rule editor reads and writes them: only their low 32 bits count.
    void ruleListShowsLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("availability");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QStringList>("cells");
        // 22:30 UTC is 00:30 the next day in Paris, two hours ahead in summer, and 18:30 the same
        // day in New York, four hours behind. 16:00 UTC is 18:00 and 12:00 respectively.
        const qint64 mondayEvening = utcSeconds("2026-06-01T22:30:00Z");
        const qint64 fridayNoon = utcSeconds("2026-06-05T16:00:00Z");
        QTest::newRow("day range, Paris")
            << QByteArray("Europe/Paris") << 0 << 1 << mondayEvening << fridayNoon
            << QStringList{"Day range", "Tuesday", "Friday", "00:30:00", "18:00:00", "Enable"};
        // Adding whole multiples of 2^32 leaves the low 32 bits unchanged, so the cells are what
        // the plain instants give.
        QTest::newRow("day range past 32 bits, New York")
            << QByteArray("America/New_York") << 0 << 1 << (Q_INT64_C(1) << 32) + mondayEvening
            << (Q_INT64_C(3) << 32) + fridayNoon
            << QStringList{"Day range", "Monday", "Friday", "18:30:00", "12:00:00", "Enable"};
        // In winter Paris is one hour ahead of UTC and New York five behind. So 23:15:05 UTC is
        // 18:15:05 the same day in New York and 00:15:05 the next day in Paris.
        const qint64 winterStart = utcSeconds("2026-01-14T23:15:05Z");
        const qint64 winterEnd = utcSeconds("2026-01-20T17:00:00Z");
        QTest::newRow("time span, New York")
            << QByteArray("America/New_York") << 1 << 0 << winterStart << winterEnd
            << QStringList{"Time span", shortDate(2026, 1, 14), shortDate(2026, 1, 20), "18:15:05",
                           "12:00:00", "Disable"};
        // Subtracting a multiple of 2^32 from the end likewise leaves its low 32 bits unchanged.
        QTest::newRow("time span past 32 bits, Paris")
            << QByteArray("Europe/Paris") << 1 << 1 << (Q_INT64_C(5) << 32) + winterStart
            << winterEnd - (Q_INT64_C(7) << 32)
            << QStringList{"Time span", shortDate(2026, 1, 15), shortDate(2026, 1, 20), "00:15:05",
                           "18:00:00", "Enable"};
    }
    // Row 1 is checked, since row 0 holds a default rule. The columns are kind, start day or date,
    // end day or date, start time, end time and availability.
    void ruleListShowsLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, type);
        QFETCH(int, availability);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QStringList, cells);
        // Sets the local zone for this scope only.
        const TimeZoneGuard inZone(zone);
        RTimeRule rule;
        rule.setType(type);
        rule.setAvailability(availability);
        rule.setRuleTimeSpan(start, end);
        RPool pool = makePool("a");
        pool.setTimeRules({RTimeRule(), rule});
        poolFeaturesDlg dialog(&pool);
        auto *rules = dialog.findChild<QTreeWidget *>(QStringLiteral("rulesTree"));
        QCOMPARE(rules->topLevelItemCount(), 2);
        QStringList shown;
        for (int column = 0; column < rules->columnCount(); ++column)
            shown << rules->topLevelItem(1)->text(column);
        QCOMPARE(shown, cells);
    }

    // Fields reach the pool only on OK (an empty priority as 0); rule
    // changes at once, so Cancel keeps a removed rule removed.
    void features()
    {
        RPool pool = makePool("a");
        // first is a default rule of type 1 and lists as "Time span" at row 0.
        RTimeRule first, second;
        first.setType(1);
        second.setType(0);
        second.setAvailability(0);
        // The 3rd of a month: a weekday range starting on Wednesday.
        second.setRuleTimeSpan(QDateTime(QDate(2026, 6, 3), QTime(8, 0), Qt::LocalTime).toSecsSinceEpoch(),
                               QDateTime(QDate(2026, 6, 5), QTime(18, 30), Qt::LocalTime).toSecsSinceEpoch());
        pool.setTimeRules({first, second});
        {
            poolFeaturesDlg dialog(&pool);
            auto *rules = dialog.findChild<QTreeWidget *>(QStringLiteral("rulesTree"));
            QCOMPARE(rules->topLevelItemCount(), 2);
            QCOMPARE(rules->topLevelItem(1)->text(0), QStringLiteral("Day range"));
            QCOMPARE(rules->topLevelItem(1)->text(1), QStringLiteral("Wednesday"));
            QCOMPARE(rules->topLevelItem(1)->text(2), QStringLiteral("Friday"));
            QCOMPARE(rules->topLevelItem(1)->text(4), QStringLiteral("18:30:00"));
            QCOMPARE(rules->topLevelItem(1)->text(5), QStringLiteral("Disable"));
            QCOMPARE(rules->topLevelItem(0)->text(0), QStringLiteral("Time span"));
            rules->topLevelItem(0)->setSelected(true);
            // The top rule cannot move up.
            QVERIFY(!button(&dialog, "moveUpRule")->isEnabled());
            QVERIFY(button(&dialog, "moveDownRule")->isEnabled());
            // Confirming with Yes drops the selected rule from the pool at once.
            ModalDialogDriver driver;
            driver.pressButton(QStringLiteral("Yes"));
            dialog.removeRule();
            QVERIFY(driver.waitUntilDone());
            dialog.findChild<QLineEdit *>(QStringLiteral("jobsPriority"))->setText(QStringLiteral("9"));
            // Rejecting keeps the typed priority out of the pool, but not the rule removal.
            dialog.reject();
        }
        QCOMPARE(pool.getTimeRules().size(), 1);
        QCOMPARE(pool.getTimeRules().first().getType(), 0);
        QCOMPARE(pool.getJobsPriority(), 1);

        poolFeaturesDlg dialog(&pool);
        // An empty jobs priority is stored as 0.
        dialog.findChild<QLineEdit *>(QStringLiteral("jobsPriority"))->clear();
        dialog.findChild<QLineEdit *>(QStringLiteral("hostsPriority"))->setText(QStringLiteral("12"));
        dialog.findChild<QCheckBox *>(QStringLiteral("enableHostsPriority"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("autoPoolNetmask"))->setText(QStringLiteral("10.1.0.0/16"));
        // Writes the fields into the pool and accepts the dialog.
        dialog.preAccept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(pool.getJobsPriority(), 0);
        QCOMPARE(pool.getNodesPriority(), 12);
        QVERIFY(pool.getHasNodesPriority());
        QCOMPARE(pool.getAutoPoolIpFilter(), QByteArray("10.1.0.0/16"));
        QCOMPARE(pool.getTimeRules().size(), 1);
    }
};

ROVANE_TEST_MAIN(TestPools)
#include "tst_pools.moc"
