// The nodes dock's bar and holder: filter menus, pools filters, counters,
// the network flow, the deny picture and the state kept in the workspace.
#include "TestMain.h"
#include "NodeRecords.h"
#include "NodesViewFakes.h"
#include "FilterBarProbe.h"

#include <DenyViewWidget.h>
#include <admin/poolsModel.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <nodesview/HostViewBar.h>
#include <nodesview/HostViewHolder.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

namespace NodeStatus = RClientLib::NodeStatus;
using StateMap = QMap<QString, QString>;

// The style sheet a filter button carries while its filter is active; otherwise the style sheet is
// empty.
const QString RedBorder = QStringLiteral("border: 1px solid red;");

// Three instances at two hosts, in pools A (node 1) and B (node 3).
struct BarFixture
{
    instancesBaseModel model;
    RecordingSession session;
    ScriptedPrompts prompts;
    poolsModel pools;
    // Members are built in declaration order, so the model and the session exist before the holder
    // takes their addresses, the bar comes from the finished holder, and the probe comes after the
    // bar.
    HostViewHolder holder{&model, &session};
    HostViewBar *bar = holder.getViewBar();
    FilterBarProbe probe{bar};

    BarFixture()
    {
        // Confirmations from the view go to the scripted answers rather than to real dialogs.
        holder.view()->setPrompts(&prompts);
        for (const NodeSpec &spec : {node(1, "10.0.0.1", NodeStatus::Idle),
                                     node(2, "10.0.0.1", NodeStatus::Paused),
                                     node(3, "10.0.0.2", NodeStatus::Offline)})
            model.addNodeRecord(nodeFields(spec));
        for (const char *name : {"A", "B"}) {
            RClientLib::RPool pool;
            pool.setName(name);
            pools.addPool(pool);
        }
        // Pool A holds only node 1 (node 2 at the same address stays out, as poolsMenus shows),
        // and pool B holds node 3.
        pools.addNode("A", "node1", "10.0.0.1");
        pools.addNode("B", "node3", "10.0.0.2");
        HostViewLinks links;
        // Unsorted and with a twin: the menu sorts and merges.
        links.poolNames = [] { return QStringList{"B", "A", "B"}; };
        holder.view()->setLinks(links);
        holder.view()->setPoolsModel(&pools);
    }
    // Mode 0 reads the instances proxy and any other mode the hosts proxy. Every row is walked at
    // every depth, each row that maps to an instance adds its id, and the ids are sorted so that
    // the comparison ignores the view's order.
    QList<int> shownIds(int mode) const
    {
        QList<int> ids;
        instancesProxyModel *proxy =
            mode == 0 ? holder.view()->instancesProxy() : holder.view()->hostsProxy();
        // A std::function lets the lambda call itself for the children of each row.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < proxy->rowCount(parent); ++row) {
                const QModelIndex index = proxy->index(row, 0, parent);
                // A row with no instance behind it adds no id, but its children are still walked.
                if (const instance *node = instancesBaseModel::instanceAt(proxy->mapToSource(index)))
                    ids << node->getNodeId();
                walk(index);
            }
        };
        walk(QModelIndex());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QStringList counters() const
    {
        QStringList values;
        values = probe.counters();
        return values;
    }
    QStringList entries(QMenu *menu) const
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-")
                      : action->isChecked() ? QStringLiteral("[x] ") + action->text()
                                            : action->text());
        return texts;
    }
};

// Returns the first action whose text matches exactly, or null if none does.
QAction *entryNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class tst_nodesbar : public QObject
{
    Q_OBJECT

private slots:
    void statusAndPlatformMenus_data();
    void statusAndPlatformMenus();
    void restoreState_data();
    void restoreState();
    void stateRoundTrip();
    void poolsMenus_data();
    void poolsMenus();
    void counters();
    void networkFlow();
    void denyPicture();
    void shortBarScrolls();
};

void tst_nodesbar::statusAndPlatformMenus_data()
{
    QTest::addColumn<bool>("status");
    QTest::addColumn<QStringList>("unticked");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("shown");

    // The status mask with every entry ticked. Each row expects this mask less the bits of its
    // unticked entries, or the full mask again after a reset.
    const int allEntries = 0x1F703F;
    QTest::newRow("status reset") << true << QStringList{"Offline", "Idle"} << true << allEntries
                                  << "Not filtered" << QList<int>{1, 2, 3};
    // Unticking Occupied clears several bits at once but hides none of the three fixture nodes.
    QTest::newRow("status without Occupied")
        << true << QStringList{"Occupied"} << false << (allEntries & ~0x703C) << "Filtered"
        << QList<int>{1, 2, 3};
    QTest::newRow("status without Offline")
        << true << QStringList{"Offline"} << false << (allEntries & ~NodeStatus::Offline)
        << "Filtered" << QList<int>{1, 2};
    // Unticking Windows leaves platform mask 6 and hides every fixture node.
    QTest::newRow("platform without Windows")
        << false << QStringList{"Windows"} << false << 6 << "Filtered" << QList<int>{};
    // A reset brings back mask 7 whatever was unticked before.
    QTest::newRow("platform reset") << false << QStringList{"Mac", "Linux"} << true << 7
                                    << "Not filtered" << QList<int>{1, 2, 3};
}

// A menu choice sets the mask of both proxies and marks the button; the
// counters follow at once.
void tst_nodesbar::statusAndPlatformMenus()
{
    QFETCH(bool, status);
    QFETCH(QStringList, unticked);
    QFETCH(bool, reset);
    QFETCH(int, mask);
    QFETCH(QString, text);
    QFETCH(QList<int>, shown);

    BarFixture f;
    QMenu *menu = f.probe.menu(status ? "Status:" : "Platform:");
    QPushButton *button = f.probe.button(status ? "Status:" : "Platform:");
    for (const QString &entry : unticked)
        entryNamed(menu, entry)->trigger();
    if (reset)
        f.probe.entry(status ? "Status:" : "Platform:", "Reset filter")->trigger();

    // Both proxies must carry the same mask, so switching the view mode keeps the filter.
    for (instancesProxyModel *proxy : {f.holder.view()->instancesProxy(), f.holder.view()->hostsProxy()})
        QCOMPARE(status ? proxy->getStatusFilter() : proxy->getPlatformFilter(), mask);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->styleSheet(), text == QLatin1String("Filtered") ? RedBorder : QString());
    QCOMPARE(f.shownIds(0), shown);
    QCOMPARE(f.shownIds(1), shown);
    QCOMPARE(f.probe.counter(HostViewBar::Shown), QString::number(shown.size()));
    // Every checkable entry is ticked unless it was unticked here and no reset followed.
    for (QAction *action : menu->actions())
        if (action->isCheckable())
            QCOMPARE(action->isChecked(), reset || !unticked.contains(action->text()));
}

void tst_nodesbar::restoreState_data()
{
    QTest::addColumn<StateMap>("state");
    QTest::addColumn<int>("statusMask");
    QTest::addColumn<int>("platformMask");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("pools");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("hideIcon");
    QTest::addColumn<QList<int>>("shown");

    // With no keys stored, restoring resets the status mask to 0x1FF03F, the platform mask to 7
    // and the instances mode, even over the hosts mode chosen first.
    QTest::newRow("nothing stored") << StateMap() << 0x1FF03F << 7 << "Not filtered" << 0
                                    << QStringList() << QStringList() << false << 0
                                    << QList<int>{1, 2, 3};
    // A status mask of 0 hides every node; text that is not a number reads as 0 too.
    QTest::newRow("status 0") << StateMap{{"statusFilter", "0"}} << 0 << 7 << "Filtered" << 0
                              << QStringList() << QStringList() << false << 0 << QList<int>{};
    QTest::newRow("status no number") << StateMap{{"statusFilter", "idle"}} << 0 << 7 << "Filtered"
                                      << 0 << QStringList() << QStringList() << false << 0
                                      << QList<int>{};
    QTest::newRow("hosts mode") << StateMap{{"viewMode", "1"}} << 0x1FF03F << 7 << "Not filtered"
                                << 1 << QStringList() << QStringList() << false << 0
                                << QList<int>{1, 2, 3};
    // An unknown view mode falls back to mode 0.
    QTest::newRow("unknown mode") << StateMap{{"viewMode", "7"}} << 0x1FF03F << 7 << "Not filtered"
                                  << 0 << QStringList() << QStringList() << false << 0
                                  << QList<int>{1, 2, 3};
    // The empty part between the commas is dropped, leaving A and B, which show nodes 1 and 3.
    QTest::newRow("pools, empty parts dropped")
        << StateMap{{"poolFilter", "A,,B"}} << 0x1FF03F << 7 << "Not filtered" << 0
        << QStringList{"A", "B"} << QStringList() << false << 0 << QList<int>{1, 3};
    QTest::newRow("excluded pool")
        << StateMap{{"excludedPoolFilter", "A"}} << 0x1FF03F << 7 << "Not filtered" << 0
        << QStringList() << QStringList{"A"} << false << 0 << QList<int>{2, 3};
    // The hide icon is 1 when the filters are folded with nothing filtered and 2 when a pool or
    // platform filter is active, even though the status text still reads "Not filtered".
    QTest::newRow("hidden, nothing filtered")
        << StateMap{{"filtersHidden", "1"}} << 0x1FF03F << 7 << "Not filtered" << 0
        << QStringList() << QStringList() << true << 1 << QList<int>{1, 2, 3};
    QTest::newRow("hidden with a pool")
        << StateMap{{"filtersHidden", "1"}, {"poolFilter", "B"}} << 0x1FF03F << 7 << "Not filtered"
        << 0 << QStringList{"B"} << QStringList() << true << 2 << QList<int>{3};
    QTest::newRow("hidden without Linux")
        << StateMap{{"filtersHidden", "1"}, {"platformFilter", "5"}} << 0x1FF03F << 5
        << "Not filtered" << 0 << QStringList() << QStringList() << true << 2
        << QList<int>{1, 2, 3};
}

void tst_nodesbar::restoreState()
{
    QFETCH(StateMap, state);
    QFETCH(int, statusMask);
    QFETCH(int, platformMask);
    QFETCH(QString, statusText);
    QFETCH(int, mode);
    QFETCH(QStringList, pools);
    QFETCH(QStringList, excluded);
    QFETCH(bool, hidden);
    QFETCH(int, hideIcon);
    QFETCH(QList<int>, shown);

    BarFixture f;
    // Over a view that was in another state.
    f.probe.combo("View mode:")->setCurrentIndex(1);
    // Keys left out of the map reset their setting rather than keeping the hosts mode set just
    // before.
    f.holder.restoreState(&state);

    for (instancesProxyModel *proxy : {f.holder.view()->instancesProxy(), f.holder.view()->hostsProxy()}) {
        QCOMPARE(proxy->getStatusFilter(), statusMask);
        QCOMPARE(proxy->getPlatformFilter(), platformMask);
        QCOMPARE(proxy->getPoolFilter(), pools);
        QCOMPARE(proxy->getExcludedPoolFilter(), excluded);
    }
    // Each menu entry's tick must follow its bit in the restored mask.
    for (int i = 0; i < HostViewBar::StatusEntryCount; ++i)
        QCOMPARE(f.probe.entryAt("Status:", i)->isChecked(), (statusMask & HostViewBar::statusTestBit(i)) != 0);
    for (int i = 0; i < HostViewBar::PlatformEntryCount; ++i)
        QCOMPARE(f.probe.entryAt("Platform:", i)->isChecked(), (platformMask & HostViewBar::platformBits(i)) != 0);
    QCOMPARE(f.probe.button("Status:")->text(), statusText);
    QCOMPARE(f.probe.button("Pools:")->styleSheet(), pools.isEmpty() ? QString() : RedBorder);
    QCOMPARE(f.probe.button("Excluded Pools:")->styleSheet(), excluded.isEmpty() ? QString() : RedBorder);
    QCOMPARE(f.probe.button("Pools:")->text(), pools.isEmpty() ? QStringLiteral("Not filtered") : QStringLiteral("Filtered"));
    QCOMPARE(f.probe.button("Excluded Pools:")->text(), excluded.isEmpty() ? QStringLiteral("Not filtered") : QStringLiteral("Filtered"));
    QCOMPARE(f.holder.view()->viewMode(), mode);
    QCOMPARE(f.probe.combo("View mode:")->currentIndex(), mode);
    QCOMPARE(f.bar->filtersHidden(), hidden);
    QCOMPARE(int(f.bar->hideIcon()), hideIcon);
    // Folding hides the filter controls only through their container: the button is not hidden
    // itself, while the hide button and the Total counter stay visible.
    QCOMPARE(f.probe.button("Status:")->isHidden(), false);
    QCOMPARE(f.probe.button("Status:")->isVisibleTo(f.bar), !hidden);
    QCOMPARE(f.probe.hideButton()->isVisibleTo(f.bar), true);
    QCOMPARE(f.probe.counterLabels().value(HostViewBar::Total)->isVisibleTo(f.bar), true);
    QCOMPARE(f.shownIds(mode), shown);
}

// What a dock saves comes back the same in a new dock.
void tst_nodesbar::stateRoundTrip()
{
    BarFixture f;
    const StateMap pools{{"poolFilter", "A,B"}, {"excludedPoolFilter", "B"}};
    f.holder.restoreState(&pools);
    // Triggering unticks Paused and Mac.
    entryNamed(f.probe.menu("Status:"), QStringLiteral("Paused"))->trigger();
    entryNamed(f.probe.menu("Platform:"), QStringLiteral("Mac"))->trigger();
    f.bar->setFiltersHidden(true);
    f.probe.combo("View mode:")->setCurrentIndex(1);
    StateMap saved;
    f.holder.saveState(&saved);
    // A null map is accepted.
    f.holder.saveState(nullptr);
    QCOMPARE(saved.value("poolFilter"), QStringLiteral("A,B"));
    QCOMPARE(saved.value("excludedPoolFilter"), QStringLiteral("B"));
    QCOMPARE(saved.value("filtersHidden"), QStringLiteral("1"));
    QCOMPARE(saved.value("viewMode"), QStringLiteral("1"));
    // Unticking Paused clears just its bit from the full mask, and 7 without Mac leaves 3.
    QCOMPARE(saved.value("statusFilter"), QString::number(0x1F703F & ~NodeStatus::Paused));
    QCOMPARE(saved.value("platformFilter"), QStringLiteral("3"));
    // The map holds eight keys, the six checked here and two more.
    QCOMPARE(saved.size(), 8);

    BarFixture other;
    other.holder.restoreState(&saved);
    StateMap again;
    other.holder.saveState(&again);
    // Restoring a saved map and saving again gives back the same map.
    QCOMPARE(again, saved);
    // Pools A and B hold nodes 1 and 3, excluding B removes node 3, and node 2 is in neither pool,
    // which leaves node 1.
    QCOMPARE(other.shownIds(1), QList<int>{1});
    // Folded with a filter active, the icon is 2; unfolded, it is 0.
    QCOMPARE(int(other.bar->hideIcon()), 2);
    other.bar->setFiltersHidden(false);
    QCOMPARE(int(other.bar->hideIcon()), 0);
}

void tst_nodesbar::poolsMenus_data()
{
    QTest::addColumn<bool>("excludedMenu");
    QTest::addColumn<QList<int>>("withA");
    QTest::addColumn<QList<int>>("withAB");
    // Choosing A shows node 1 in the pools menu, and adding B shows 1 and 3; excluding A leaves 2
    // and 3, and excluding both leaves 2.
    QTest::newRow("pools") << false << QList<int>{1} << QList<int>{1, 3};
    QTest::newRow("excluded pools") << true << QList<int>{2, 3} << QList<int>{2};
}

// The menu lists the pools sorted, once each, ticked from the filter; a
// choice filters both modes, and "Reset filter" empties the list.
void tst_nodesbar::poolsMenus()
{
    QFETCH(bool, excludedMenu);
    QFETCH(QList<int>, withA);
    QFETCH(QList<int>, withAB);

    BarFixture f;
    QPushButton *button = f.probe.button(excludedMenu ? "Excluded Pools:" : "Pools:");
    QMenu *menu = button->menu();
    auto chosen = [&] {
        const instancesProxyModel *proxy = f.holder.view()->hostsProxy();
        return excludedMenu ? proxy->getExcludedPoolFilter() : proxy->getPoolFilter();
    };
    // The menu stays empty until aboutToShow builds it from the current pool names.
    QVERIFY(menu->actions().isEmpty());
    emit menu->aboutToShow();
    // "Reset filter" is ticked while nothing is chosen, and the names B, A, B are sorted with the
    // twin merged.
    QCOMPARE(f.entries(menu), (QStringList{"[x] Reset filter", "-", "A", "B"}));

    // Each trigger toggles one pool in the filter, and both view modes follow.
    entryNamed(menu, QStringLiteral("A"))->trigger();
    QCOMPARE(chosen(), QStringList{"A"});
    QCOMPARE(f.shownIds(0), withA);
    QCOMPARE(f.shownIds(1), withA);
    QCOMPARE(button->styleSheet(), RedBorder);
    QCOMPARE(button->text(), QStringLiteral("Filtered"));
    QCOMPARE(f.probe.counter(HostViewBar::Shown), QString::number(withA.size()));

    emit menu->aboutToShow();
    QCOMPARE(f.entries(menu), (QStringList{"Reset filter", "-", "[x] A", "B"}));
    entryNamed(menu, QStringLiteral("B"))->trigger();
    QCOMPARE(f.shownIds(0), withAB);

    // A pool kept in the filter after it was deleted is no longer offered.
    HostViewLinks links;
    links.poolNames = [] { return QStringList{"A"}; };
    f.holder.view()->setLinks(links);
    emit menu->aboutToShow();
    // A is still offered, while B stays in the filter without an entry of its own.
    QCOMPARE(f.entries(menu), (QStringList{"Reset filter", "-", "[x] A"}));
    entryNamed(menu, QStringLiteral("A"))->trigger();
    // Untoggling A leaves only the pool that is no longer listed.
    QCOMPARE(chosen(), QStringList{"B"});
    emit menu->aboutToShow();
    // The menu is rebuilt before "Reset filter" is looked up, since each show replaces its
    // entries.
    entryNamed(menu, QStringLiteral("Reset filter"))->trigger();
    QCOMPARE(chosen(), QStringList());
    QCOMPARE(f.shownIds(1), (QList<int>{1, 2, 3}));
    QCOMPARE(button->styleSheet(), QString());
    QCOMPARE(button->text(), QStringLiteral("Not filtered"));
}

// Shown, paused, busy, idle, offline and total; refreshed from the event
// loop after the model changed.
void tst_nodesbar::counters()
{
    BarFixture f;
    // A new dock starts at zero and counts only once the event loop has run: three shown, one
    // paused, none busy, one idle, one offline, three in all.
    QCOMPARE(f.counters(), (QStringList{"0", "0", "0", "0", "0", "0"}));
    QTRY_COMPARE(f.counters(), (QStringList{"3", "1", "0", "1", "1", "3"}));
    f.model.addNodeRecord(nodeFields(node(4, "10.0.0.3", NodeStatus::Working)));
    // Right after the change the total has not been recounted yet.
    QCOMPARE(f.counters().last(), QStringLiteral("3"));
    QTRY_COMPARE(f.counters(), (QStringList{"4", "1", "1", "1", "1", "4"}));
    // The shown count is of instances, in the hosts mode too (asked for by
    // another view, the combo follows).
    f.holder.viewModeChanged(1);
    QCOMPARE(f.holder.view()->viewMode(), 1);
    QCOMPARE(f.probe.combo("View mode:")->currentText(), QStringLiteral("Hosts"));
    entryNamed(f.probe.menu("Status:"), QStringLiteral("Idle"))->trigger();
    // Unticking Idle lowers only the shown count, since the other counters are of all instances.
    QCOMPARE(f.counters(), (QStringList{"3", "1", "1", "1", "1", "4"}));
    // The text orders its counts differently from the counter labels.
    QCOMPARE(f.holder.countersText(),
             QStringLiteral("Shown: 3  Total: 4  Idle: 1  Working: 1  Paused: 1  Offline: 1"));

    // A view made over rows the model already holds (a workspace switch, a
    // duplicated view) counts them without waiting for a change.
    HostViewHolder late(&f.model, &f.session);
    const FilterBarProbe lateProbe(late.getViewBar());
    QTRY_COMPARE(lateProbe.counters(), (QStringList{"4", "1", "1", "1", "1", "4"}));
}

void tst_nodesbar::networkFlow()
{
    BarFixture f;
    f.holder.show();
    // The spies collect the bar's requests to turn the network filter on or off and to resync.
    QSignalSpy flows(f.bar, &HostViewBar::hostsNetFilterRequested);
    QSignalSpy resyncs(f.bar, &HostViewBar::hostsResyncRequested);

    // Turning the flow off asks nothing and sends false at once.
    f.probe.entry("Network flow:", "Disabled")->trigger();
    QCOMPARE(flows.count(), 1);
    QCOMPARE(flows.last().first().toBool(), false);
    QVERIFY(f.prompts.questions.isEmpty());
    QCOMPARE(f.probe.button("Network flow:")->text(), QStringLiteral("Disabled"));
    QCOMPARE(f.probe.button("Network flow:")->styleSheet(), RedBorder);
    // While the flow is off, the view and the filter buttons are disabled; the view mode combo and
    // the flow button stay usable.
    QVERIFY(!f.holder.view()->isEnabled());
    QVERIFY(!f.probe.button("Pools:")->isEnabled());
    QVERIFY(f.probe.combo("View mode:")->isEnabled());
    QVERIFY(f.probe.button("Network flow:")->isEnabled());
    f.bar->setFiltersHidden(true);
    // With the flow off the folded icon is 2, even though no filter is set.
    QCOMPARE(int(f.bar->hideIcon()), 2);
    f.bar->setFiltersHidden(false);

    // No: nothing is sent and the flow stays off.
    f.prompts.answer = false;
    f.probe.entry("Network flow:", "Enabled")->trigger();
    QCOMPARE(f.prompts.questions.size(), 1);
    QCOMPARE(flows.count(), 1);
    QVERIFY(!f.probe.entry("Network flow:", "Enabled")->isChecked());
    QVERIFY(f.probe.entry("Network flow:", "Disabled")->isChecked());
    // The filters stay disabled after the refusal.
    QVERIFY(!f.probe.button("Status:")->isEnabled());

    f.prompts.answer = true;
    // After a yes, one request for true goes out, along with one resync.
    f.probe.entry("Network flow:", "Enabled")->trigger();
    QCOMPARE(flows.last().first().toBool(), true);
    QCOMPARE(resyncs.count(), 1);
    QVERIFY(f.holder.view()->isEnabled());
    QCOMPARE(f.probe.button("Network flow:")->styleSheet(), QString());
}

void tst_nodesbar::denyPicture()
{
    instancesBaseModel model;
    RecordingSession session;
    // These rights alone show only the deny picture in place of the bar and the view.
    session.userRights = RClientLib::Rights::ChangeNodeStatus;
    HostViewHolder holder(&model, &session);
    holder.show();
    QVERIFY(holder.getViewBar()->isHidden());
    QVERIFY(holder.view()->isHidden());
    QVERIFY(holder.denyWidget()->isVisible());
    // A rights change from the session is enough to bring back the bar and the view.
    emit session.rightsChanged(RClientLib::Rights::ReceiveNodes);
    QVERIFY(holder.getViewBar()->isVisible());
    QVERIFY(holder.view()->isVisible());
    QVERIFY(holder.denyWidget()->isHidden());
    // Granting every right keeps the view shown.
    holder.setUserRights(RClientLib::Rights::AllRights);
    QVERIFY(holder.view()->isVisible());
}

// A bar with room shows all its wrapped rows; a bar shorter than them folds
// its filters to leave the list its rows, and opened by the user keeps one
// row and scrolls the others into sight.
void tst_nodesbar::shortBarScrolls()
{
    BarFixture f;
    f.holder.setUserRights(RClientLib::Rights::AllRights);
    f.holder.resize(300, 800);
    f.holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.holder));
    auto *scroll = f.bar->findChild<QScrollArea *>();
    QVERIFY(scroll && scroll->widget());
    QScrollBar *rows = scroll->verticalScrollBar();
    // minimumSizeHint gives the height of one row of controls.
    const int oneRow = f.bar->minimumSizeHint().height();
    // With 800 pixels the bar takes its full size hint, more than two rows, with no scroll bar.
    QTRY_COMPARE(f.bar->height(), f.bar->sizeHint().height());
    QVERIFY2(f.bar->height() > 2 * oneRow, qPrintable(QString::number(f.bar->height())));
    QVERIFY(!rows->isVisible());

    // Just enough room for one row and the view's minimum makes the bar fold for room; the user's
    // hidden flag stays false.
    f.holder.resize(300, oneRow + f.holder.view()->minimumSizeHint().height());
    QTRY_VERIFY(f.bar->foldedForRoom());
    QVERIFY(!f.bar->filtersHidden());
    // Opening the filters by hand keeps the bar between one row and its full height, with a scroll
    // bar for the rest.
    QTest::mouseClick(f.probe.hideButton(), Qt::LeftButton);
    QTRY_VERIFY(rows->isVisible());
    QTRY_VERIFY2(f.bar->height() >= oneRow && f.bar->height() < f.bar->sizeHint().height(),
             qPrintable(QStringLiteral("%1 of %2").arg(f.bar->height()).arg(f.bar->sizeHint().height())));
    QVERIFY(f.holder.rect().contains(f.bar->geometry()));
    // The last control scrolls into sight whole, the hide button staying.
    QWidget *last = nullptr;
    // Finds the visible control lowest in the scrolled widget.
    for (QWidget *control : scroll->widget()->findChildren<QWidget *>())
        if (control->isVisible()
            && (!last || control->mapTo(scroll->widget(), QPoint(0, 0)).y()
                             > last->mapTo(scroll->widget(), QPoint(0, 0)).y()))
            last = control;
    QVERIFY(last);
    // Scrolled to the end, the lowest control must lie wholly inside the viewport.
    rows->setValue(rows->maximum());
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(scroll->viewport()->rect().contains(shown));
    QPushButton *hide = f.probe.hideButton();
    // The hide button stays visible inside the bar, outside the scrolled area.
    QVERIFY(hide->isVisible() && f.bar->rect().contains(hide->geometry()));
}

int runNodesBarTests(int argc, char **argv)
{
    // Runs every slot of this class with the given command line and returns the test result.
    return runTestClass<tst_nodesbar>(argc, argv);
}

#include "tst_nodesbar.moc"
