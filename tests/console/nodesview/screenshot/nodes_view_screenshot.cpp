// Shows a nodes dock (its filter bar above the nodes by host, with CPU,
// memory, disk, progress and affinity painting) and saves a picture of it;
// with a second file name, also a picture of the bar's pools menu open on a
// filtered pool.
// Usage: nodes_view_screenshot output.png [pools-menu.png]
#include "NodeRecords.h"
#include "QRovaneStyle.h"

#include <admin/poolsModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodesview/HostView.h>
#include <nodesview/HostViewBar.h>

#include "FilterBarProbe.h"
#include <nodesview/HostViewHolder.h>
#include <nodesview/NodesSession.h>

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Refuses every request while granting all rights and reporting itself online, so the dock draws
// its full view without sending anything.
class ReadOnlySession : public NodesSession
{
public:
    bool sendRequest(int, const QByteArray &) override { return false; }
    unsigned long long rights() const override { return RClientLib::Rights::AllRights; }
    bool isOnline() const override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication takes ownership of the style it is given.
    QApplication::setStyle(new QRovaneStyle);
    // With no output name there is nothing to save, so the program exits with 2 before it builds
    // anything.
    if (argc < 2)
        return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString menuOutput = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    HostViewBar::loadIcons();

    instancesBaseModel model;
    ReadOnlySession session;
    poolsModel pools;
    // Three pools; "fx" is listed in the menu but gets no nodes below.
    for (const char *name : {"comp", "lighting", "fx"}) {
        RClientLib::RPool pool;
        pool.setName(name);
        pools.addPool(pool);
    }
    int id = 1;
    // Machine m runs (m % 3) + 1 instances at 10.0.1.m, so machines 1 to 6 have 2, 3, 1, 2, 3 and
    // 1 of them, which gives ids 1 to 12.
    for (int machine = 1; machine <= 6; ++machine) {
        const QByteArray ip = "10.0.1." + QByteArray::number(machine);
        for (int slot = 0; slot < (machine % 3) + 1; ++slot, ++id) {
            using namespace RClientLib::NodeStatus;
            // The status is picked by (id + machine) % 6: id 1 on machine 1 gives index 2,
            // Working.
            static const int statuses[] = {Working, Idle, Working, Paused, Working, Offline};
            const QByteArray name = "render" + QByteArray::number(machine) + "_" + QByteArray::number(slot);
            NodeSpec spec = node(id, ip, statuses[(id + machine) % 6], name);
            spec.platform = machine % 2 ? 1 : 2;
            spec.threads = machine == 3 ? 24 : 8;
            // Slot 0 gets mask 0, which the delegate test shows as every thread usable; the other
            // slots get 0xF0, threads 4 to 7.
            spec.affinity = slot == 0 ? 0 : 0xF0;
            QByteArray cpu;
            int sum = 0;
            for (int t = 0; t < spec.threads; ++t) {
                // One figure per thread in 0..99. For id 1 on machine 1, thread 0 gives (13 + 0 +
                // 11) % 100 = 24.
                const int value = (id * 13 + t * 17 + machine * 11) % 100;
                cpu += QByteArray::number(value) + ' ';
                sum += value;
            }
            // After the per-thread figures, the last one is their integer mean.
            spec.cpu = cpu + QByteArray::number(sum / spec.threads);
            const int total = 65536;
            // used lies between 8000 and 63999, below the total of 65536.
            const int used = 8000 + (id * 6700) % 56000;
            // Five figures, in the same layout as the memory rows of the delegate test: total,
            // used, 16384, then (id * 2900) % 16000 beside it, and half of used as the fifth.
            spec.ram = QByteArray::number(total) + ' ' + QByteArray::number(used) + " 16384 "
                       + QByteArray::number((id * 2900) % 16000) + ' ' + QByteArray::number(used / 2);
            // One drive of 1000000, with the second figure between 100000 and 899999.
            spec.drives = {{1000000, quint64(100000 + (id * 170000) % 800000)}};
            model.addNodeRecord(nodeFields(spec));
            if (instance *entry = model.getInstance(id))
                entry->setCurrentJobTotalProgress((id * 17) % 100);
            // Odd machines go to "comp" and even ones to "lighting", but machine 4 stays out of
            // every pool, so the restored pool filter hides its two instances.
            if (machine != 4)
                pools.addNode(machine % 2 ? "comp" : "lighting", QString::fromUtf8(name),
                              QString::fromUtf8(ip));
        }
    }

    HostViewHolder holder(&model, &session);
    HostView *view = holder.view();
    HostViewLinks links;
    links.poolNames = [] { return QStringList{"comp", "fx", "lighting"}; };
    view->setLinks(links);
    view->setPoolsModel(&pools);
    HostViewPreferences preferences;
    // Mode 2 draws both the percentage text and the bar, as the "progress both" row of the
    // delegate test checks.
    preferences.jobProgressViewMode = 2;
    view->setPreferences(preferences);
    // Hosts mode, the pools "comp" and "lighting" chosen, Mac left out.
    const QMap<QString, QString> state{{"viewMode", "1"},
                                       {"poolFilter", "comp,lighting"},
                                       {"platformFilter", "3"}};
    // The state is restored after the links and the pools model are set.
    holder.restoreState(&state);
    view->sortByColumn(0, Qt::AscendingOrder);
    view->expandAll();
    holder.resize(1240, 560);
    holder.setWindowTitle(QStringLiteral("Instances"));
    // At the origin, the window's top lines up with screen y 0, where the menu picture's grab
    // starts.
    holder.move(0, 0);
    holder.show();
    // A new bar counts on the model's next change; the picture counts now.
    QMetaObject::invokeMethod(holder.getViewBar(), "updateCounters");

    // The pictures are taken from the event loop once exec runs, 400 ms after the window is shown.
    QTimer::singleShot(400, [&] {
        // grab renders the dock widget itself; the menu picture below copies the screen instead,
        // since the open menu is a separate window.
        holder.grab().save(output);
        if (menuOutput.isEmpty()) {
            app.quit();
            return;
        }
        QPushButton *button = FilterBarProbe(holder.getViewBar()).button(QStringLiteral("Pools:"));
        QMenu *menu = button->menu();
        // This timer is set before showMenu, which keeps the menu open until it is closed, so the
        // second picture is taken while the menu is still on screen.
        QTimer::singleShot(400, [&, menu] {
            // The bar's filters and the open menu below the pools button.
            const QPoint at = button->mapToGlobal(QPoint(0, 0));
            const QRect menuArea = menu->frameGeometry();
            // The area runs from 380 pixels left of the button (never below 0) to 12 past the
            // further of the menu's right edge and 230 right of the button. For a button at x 500
            // it starts at 120. Its height reaches 40 below the menu.
            const int left = qMax(0, at.x() - 380);
            QGuiApplication::primaryScreen()
                ->grabWindow(0, left, 0, qMax(menuArea.right(), at.x() + 230) - left + 12,
                             menuArea.bottom() + 40)
                .save(menuOutput);
            // Closing the menu ends showMenu before the application quits.
            menu->close();
            app.quit();
        });
        button->showMenu();
    });
    // Returns once one of the timers has called quit.
    return app.exec();
}
