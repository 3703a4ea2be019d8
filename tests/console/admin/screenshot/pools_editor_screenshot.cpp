// Shows the pools editor over a few pools and instances and saves a picture
// of it. With "features" as second argument it shows a pool's features
// dialog instead.
// Usage: pools_editor_screenshot output.png [features]
#include <admin/ConfigurePools.h>
#include <admin/poolFeaturesDlg.h>
#include <admin/poolsModel.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <IconLoader.h>

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QTreeView>

using RClientLib::RNode;
using RClientLib::RPool;
using RClientLib::RTimeRule;

namespace {

// Builds a sample instance. The host name is the instance name up to its first underscore, or the
// whole name when there is none, so "blade03_1" gets host "blade03". More than 16 cores counts as
// two physical CPUs, otherwise one. The RAM text is stored as given.
RNode shotNode(const QByteArray &name, const QByteArray &address, int cores, const QByteArray &ram)
{
    RNode node;
    node.setInstanceName(name);
    node.setHostIP(address);
    node.setHostName(name.left(name.indexOf('_') < 0 ? name.size() : name.indexOf('_')));
    node.setPhysicalCpusCount(cores > 16 ? 2 : 1);
    node.setPhysicalCoresCount(cores);
    node.setRamUsage(ram);
    node.setPlatformDescription("Linux 6.1 x86_64");
    return node;
}

// The two times are stored as seconds since the epoch, and type and availability pass through
// unchanged.
RTimeRule shotRule(int type, const QDateTime &from, const QDateTime &to, int availability)
{
    RTimeRule rule;
    rule.setType(type);
    rule.setAvailability(availability);
    rule.setRuleTimeSpan(from.toSecsSinceEpoch(), to.toSecsSinceEpoch());
    return rule;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an output path the program warns and exits with status 2 before building anything.
    if (argc < 2) {
        qWarning("usage: pools_editor_screenshot <output.png> [features]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    Screenshot::applySkin(app, QStringLiteral("Flat dark"));

    // Only this pool gets priorities, time rules and auto-pool filters, and it is the pool the
    // features dialog edits.
    RPool render;
    render.setName("Render");
    render.setNodesPriority(5);
    render.setHasJobsPriority(true);
    render.addNode("blade01_0", "10.0.0.11");
    render.addNode("blade02_0", "10.0.0.12");
    const QDate monday(2026, 6, 1);
    // A type 0 rule with availability 0 runs from 8:00 on the first day to 19:00 four days later.
    // A type 1 rule with availability 1 then covers a few whole days.
    render.addTimeRule(shotRule(0, QDateTime(monday, QTime(8, 0)), QDateTime(monday.addDays(4), QTime(19, 0)), 0));
    render.addTimeRule(shotRule(1, QDateTime(QDate(2026, 12, 24), QTime(0, 0)),
                                QDateTime(QDate(2026, 12, 27), QTime(23, 59)), 1));
    render.setAutoPoolIpFilter("10.0.0.0/24");
    render.setAutoPoolHostnameFilter("blade");

    // In features mode only the Render pool is needed, so the other pools, the model and the
    // editor are never built.
    if (argc > 2 && qstrcmp(argv[2], "features") == 0) {
        poolFeaturesDlg dialog(&render);
        return Screenshot::showAndGrab(app, dialog, output);
    }

    RPool comp;
    comp.setName("Comp");
    comp.addNode("ws-anna_0", "10.0.1.21");
    RPool nights;
    nights.setName("Overnight");
    nights.setJobsPriority(3);
    poolsModel pools;
    QIcon poolIcon, hostIcon;
    IconLoader::loadIcon(true, poolIcon, QStringLiteral("Pools/"), QStringLiteral("pools/pool"));
    IconLoader::loadIcon(true, hostIcon, QStringLiteral("Pools/"), QStringLiteral("pools/host"));
    pools.setIcons(poolIcon, hostIcon);
    pools.addPool(render);
    pools.addPool(comp);
    pools.addPool(nights);
    const QVector<RNode> nodes{shotNode("blade01_0", "10.0.0.11", 32, "68719476736 1"),
                               shotNode("blade02_0", "10.0.0.12", 32, "68719476736 1"),
                               shotNode("blade03_0", "10.0.0.13", 32, "68719476736 1"),
                               shotNode("blade03_1", "10.0.0.13", 32, "68719476736 1"),
                               shotNode("ws-anna_0", "10.0.1.21", 12, "34359738368 1"),
                               shotNode("ws-ben_0", "10.0.1.22", 8, "17179869184 1")};
    // The lambda holds its own copy of the six instances, so each call hands the editor the same
    // list.
    ConfigurePools editor(&pools, [nodes] { return nodes; });
    editor.setIcons(poolIcon, hostIcon);
    // The view is found by object name with no null check, so the editor must keep a tree view
    // named "poolsView".
    auto *view = editor.findChild<QTreeView *>(QStringLiteral("poolsView"));
    view->expandAll();
    view->setColumnWidth(0, 150);
    view->setColumnWidth(1, 90);
    view->setColumnWidth(2, 50);
    // "Overnight" selected: every instance is offered, with its pools.
    const QModelIndex overnight = view->model()->index(1, 0);
    view->selectionModel()->select(overnight, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A fixed size keeps each picture at the same dimensions.
    editor.resize(900, 420);
    return Screenshot::showAndGrab(app, editor, output);
}
