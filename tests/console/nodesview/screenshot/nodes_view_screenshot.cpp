// Shows a nodes view by host, with CPU, memory, disk and progress bars, and
// saves a picture of it.
// Usage: nodes_view_screenshot output.png
#include "NodeRecords.h"
#include "QRovaneStyle.h"

#include <nodesview/HostView.h>
#include <nodesview/NodesSession.h>

#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>

#include <QApplication>
#include <QPixmap>
#include <QTimer>

namespace {

class OfflineSession : public NodesSession
{
public:
    bool sendRequest(int, const QByteArray &) override { return false; }
    unsigned long long rights() const override { return 0; }
    bool isOnline() const override { return false; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new QRovaneStyle);
    if (argc < 2)
        return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);

    instancesBaseModel model;
    OfflineSession session;
    int id = 1;
    for (int machine = 1; machine <= 6; ++machine) {
        const QByteArray ip = "10.0.1." + QByteArray::number(machine);
        for (int slot = 0; slot < (machine % 3) + 1; ++slot, ++id) {
            using namespace RClientLib::NodeStatus;
            static const int statuses[] = {Working, Idle, Working, Paused, Working, Offline};
            NodeSpec spec = node(id, ip, statuses[(id + machine) % 6],
                                 "render" + QByteArray::number(machine) + "_" + QByteArray::number(slot));
            spec.platform = machine % 2 ? 1 : 2;
            spec.threads = 16;
            spec.affinity = slot == 0 ? 0 : 0xFF00;
            QByteArray cpu;
            for (int t = 0; t < 16; ++t)
                cpu += QByteArray::number((id * 13 + t * 7 + machine * 11) % 100) + ' ';
            spec.cpu = cpu.trimmed();
            spec.ram = "65536 " + QByteArray::number(8000 + (id * 6700) % 56000) + " 8192 "
                       + QByteArray::number((id * 900) % 4000);
            spec.drives = {{1000000, quint64(100000 + (id * 170000) % 800000)}};
            model.addNodeRecord(nodeFields(spec));
            if (instance *entry = model.getInstance(id))
                entry->setCurrentJobTotalProgress((id * 17) % 100);
        }
    }

    HostView view(&model, &session);
    view.setViewMode(1);
    view.sortByColumn(0, Qt::AscendingOrder);
    view.expandAll();
    view.resize(1240, 520);
    view.setWindowTitle(QStringLiteral("Instances"));
    view.show();

    QTimer::singleShot(400, [&] {
        view.grab().save(output);
        app.quit();
    });
    return app.exec();
}
