// Property sheets: a 500-field sheet (the size of a large template) built in
// the tree browser, against the same rows made as plain tree widget items;
// and what one value change repaints in the shown sheet.

#include "BenchReport.h"

#include <ExtGroupBoxPropertyBrowser.h>
#include <ExtQtTreePropertyBrowser.h>
#include <ExtVariantFactory.h>
#include <ExtVariantManager.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <type_traits>

namespace {

// Times a 500-field property sheet in the tree property browser against a plain QTreeWidget filled
// with the same 525 rows. Each is timed once just built and once after being shown and painted,
// and the best of several runs is kept. fillSheet gives every sheet the same field mix, and
// buildSheet sets up a Sheet's window, browser, manager and factory before filling it, so the
// builds differ only in the widget showing the rows. When both sides run, a group-box browser
// sheet is timed as well. A last check changes one text value in the shown tree sheet and uses
// PaintRecorder to record what is repainted and how long it takes.
constexpr int Groups = 25;
// Twenty fields in each of 25 groups give 500 fields; with the group rows that makes 525 rows in
// the plain tree.
constexpr int FieldsPerGroup = 20;

// Both the sheet and the plain tree use this, so their rows carry identical labels; group 3, field
// 7 gives "Template field 3.7".
QString fieldName(int group, int field)
{
    return QStringLiteral("Template field %1.%2").arg(group).arg(field);
}

// One form: manager, factory and browser in a window of their own.
struct Sheet
{
    std::unique_ptr<ExtVariantManager> manager{new ExtVariantManager};
    std::unique_ptr<ExtVariantFactory> factory{new ExtVariantFactory};
    std::unique_ptr<QWidget> window{new QWidget};
    // buildSheet sets this. The browser becomes a child of window, through the layout or the
    // scroll area, so it is destroyed when window is reset.
    QtAbstractPropertyBrowser *browser = nullptr;
    // Holds one entry per field in creation order, group by group, with no group properties, so
    // index 2 is the third field of group 0.
    QList<QtVariantProperty *> fields;

    // Tears down in a fixed order: first the window, and with it the browser bound to the factory
    // and manager, then the factory, and the manager last.
    ~Sheet()
    {
        window.reset();
        factory.reset();
        manager.reset();
    }
};

// The fields a submission form holds, in turn: ranged integers, doubles,
// texts, check boxes, choices, paths, yes/no and multiple choices.
void fillSheet(Sheet &sheet)
{
    // sheet.browser must already be set and bound to this manager, as buildSheet does first,
    // because each finished group is added to it at the end of its loop.
    ExtVariantManager &manager = *sheet.manager;
    const QStringList choices{"None", "Scene", "Chunk"};
    for (int g = 0; g < Groups; ++g) {
        QtVariantProperty *group = manager.addProperty(QtVariantPropertyManager::groupTypeId(),
                                                       QStringLiteral("Group %1").arg(g));
        for (int f = 0; f < FieldsPerGroup; ++f) {
            QtVariantProperty *field = nullptr;
            const QString name = fieldName(g, f);
            // Field kinds repeat every eight fields, so in a group of 20, kinds 0 to 3 appear
            // three times and kinds 4 to 7 twice; field 13 gives 13 % 8 = 5, a file path.
            switch (f % 8) {
            case 0:
                field = manager.addProperty(QVariant::Int, name);
                field->setAttribute(QStringLiteral("minimum"), 0);
                field->setAttribute(QStringLiteral("maximum"), 65535);
                field->setValue(f);
                break;
            case 1:
                field = manager.addProperty(QVariant::Double, name);
                field->setValue(23.976);
                break;
            case 2:
                field = manager.addProperty(QVariant::String, name);
                field->setValue(QStringLiteral("value %1").arg(f));
                break;
            case 3:
                field = manager.addProperty(QVariant::Bool, name);
                field->setValue(true);
                break;
            case 4:
                field = manager.addProperty(QtVariantPropertyManager::enumTypeId(), name);
                field->setAttribute(QStringLiteral("enumNames"), choices);
                field->setValue(1);
                break;
            case 5:
                field = manager.addProperty(ExtVariantManager::filePathTypeId(), name);
                field->setAttribute(QStringLiteral("filePicker_pathKey"), name);
                field->setValue(QStringLiteral("/renders/shot_%1.exr").arg(f));
                manager.setActivator(field, false);
                break;
            case 6:
                field = manager.addProperty(ExtVariantManager::yesNoTypeId(), name);
                field->setValue(true);
                break;
            default:
                field = manager.addProperty(ExtVariantManager::multiChoiceTypeId(), name);
                field->setAttribute(QStringLiteral("multiChoice_enumNames"), choices);
                field->setValue(2);
                break;
            }
            // The tool tip repeats the status tip, so each field carries text comparable to the
            // per-column tool tips of the plain tree rows.
            field->setStatusTip(QStringLiteral("Description of %1").arg(name));
            field->setToolTip(field->statusTip());
            group->addSubProperty(field);
            sheet.fields.append(field);
        }
        sheet.browser->addProperty(group);
    }
}

// The group-box sheet scrolls inside its panel, as a form shows it.
template <class Browser> std::unique_ptr<Sheet> buildSheet()
{
    std::unique_ptr<Sheet> sheet(new Sheet);
    auto *layout = new QVBoxLayout(sheet->window.get());
    sheet->browser = new Browser;
    // This test is decided at compile time: both branches are compiled for each Browser, but only
    // one runs. The tree browser goes straight into the layout.
    if (std::is_same<Browser, ExtGroupBoxPropertyBrowser>::value) {
        auto *area = new QScrollArea(sheet->window.get());
        area->setWidgetResizable(true);
        area->setWidget(sheet->browser);
        layout->addWidget(area);
    } else {
        layout->addWidget(sheet->browser);
    }
    // The factory is bound to the manager before fillSheet adds any property, so every row is
    // created with its editors already available.
    sheet->browser->setFactoryForManager(sheet->manager.get(), sheet->factory.get());
    fillSheet(*sheet);
    return sheet;
}

// The same rows as plain items, made apart and handed to the tree in one
// call, the quickest way to fill it: what any tree of 525 rows costs.
std::unique_ptr<QTreeWidget> buildPlainTree()
{
    std::unique_ptr<QTreeWidget> tree(new QTreeWidget);
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    QList<QTreeWidgetItem *> groups;
    for (int g = 0; g < Groups; ++g) {
        // Group items are made outside any tree, and field items join them through their
        // constructor, so nothing enters the view until the single addTopLevelItems call.
        auto *group = new QTreeWidgetItem({QStringLiteral("Group %1").arg(g)});
        for (int f = 0; f < FieldsPerGroup; ++f) {
            auto *item = new QTreeWidgetItem(group, {fieldName(g, f), QStringLiteral("value %1").arg(f)});
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setToolTip(0, fieldName(g, f));
            item->setToolTip(1, QStringLiteral("Description of %1").arg(fieldName(g, f)));
        }
        groups.append(group);
    }
    tree->addTopLevelItems(groups);
    // Spanning and expanding only take effect once an item is in a tree, so they come after the
    // insertion; expanding makes all 500 field rows visible, as in the sheet.
    for (QTreeWidgetItem *group : qAsConst(groups)) {
        group->setFirstColumnSpanned(true);
        group->setExpanded(true);
    }
    return tree;
}

// Shows the widget and runs the event loop until it has been laid out and
// painted once.
void showAndPaint(QWidget *widget)
{
    widget->resize(600, 800);
    widget->show();
    // Delivers the pending show, layout and resize events before the synchronous repaint, so the
    // timed span covers one complete paint.
    QCoreApplication::processEvents();
    widget->repaint();
}

// Collects what the watched widget repaints.
class PaintRecorder : public QObject
{
public:
    QRegion painted;
    int events = 0;
    // Returns false, so the view still receives and paints each event while it is recorded.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++events;
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("propertybrowser"), argc, argv);
    const int repeats = report.repeats(7);
    report.note(QStringLiteral("%1 fields in %2 groups, best of %3 runs")
                    .arg(Groups * FieldsPerGroup).arg(Groups).arg(repeats));

    // Starting at 1e9 seconds lets the first run's time win qMin; a side that never runs keeps
    // 1e9.
    double bestTree = 1e9, bestTreeShown = 1e9, bestPlain = 1e9, bestPlainShown = 1e9;
    double bestGroupBox = 1e9, bestGroupBoxShown = 1e9;
    for (int run = 0; run < repeats; ++run) {
        if (report.runsSubject()) {
            // built - start is the build alone, while shown - start covers build, show and paint,
            // because both share start.
            const double start = benchNow();
            std::unique_ptr<Sheet> sheet = buildSheet<ExtQtTreePropertyBrowser>();
            const double built = benchNow();
            showAndPaint(sheet->window.get());
            const double shown = benchNow();
            bestTree = qMin(bestTree, built - start);
            bestTreeShown = qMin(bestTreeShown, shown - start);
        }
        if (report.runsBaseline()) {
            const double start = benchNow();
            std::unique_ptr<QTreeWidget> tree = buildPlainTree();
            const double built = benchNow();
            showAndPaint(tree.get());
            const double shown = benchNow();
            bestPlain = qMin(bestPlain, built - start);
            bestPlainShown = qMin(bestPlainShown, shown - start);
        }
        // The group-box sheet puts an editor on every row, so it runs only in the first three runs
        // at most; with 7 repeats its figures are the best of 3.
        if (report.runsBoth() && run < 3) {
            const double start = benchNow();
            std::unique_ptr<Sheet> sheet = buildSheet<ExtGroupBoxPropertyBrowser>();
            const double built = benchNow();
            showAndPaint(sheet->window.get());
            const double shown = benchNow();
            bestGroupBox = qMin(bestGroupBox, built - start);
            bestGroupBoxShown = qMin(bestGroupBoxShown, shown - start);
        }
    }

    if (report.runsBaseline()) {
        report.figure(QStringLiteral("plain tree items built"), bestPlain * 1000, QStringLiteral("ms"));
        report.figure(QStringLiteral("plain tree items built and shown"), bestPlainShown * 1000,
                      QStringLiteral("ms"));
    }
    if (report.runsSubject()) {
        report.figure(QStringLiteral("tree sheet built"), bestTree * 1000, QStringLiteral("ms"));
        // Built and shown, the tree sheet must take at most 100 ms and at most 2.5 times the plain
        // tree's time; for example, 60 ms against 30 ms gives 2.0.
        report.atMost(QStringLiteral("tree sheet built and shown"), bestTreeShown * 1000, 100.0,
                      QStringLiteral("ms"));
    }
    if (report.runsBoth()) {
        report.atMost(QStringLiteral("ratio tree sheet / plain items, built and shown"),
                      bestTreeShown / bestPlainShown, 2.5, QStringLiteral("x"));
        report.figure(QStringLiteral("group-box sheet (an editor per row) built"), bestGroupBox * 1000,
                      QStringLiteral("ms"));
        report.figure(QStringLiteral("group-box sheet built and shown"), bestGroupBoxShown * 1000,
                      QStringLiteral("ms"));
    }

    if (report.runsSubject()) {
        // One value change in the shown sheet repaints the row that shows it.
        std::unique_ptr<Sheet> sheet = buildSheet<ExtQtTreePropertyBrowser>();
        showAndPaint(sheet->window.get());
        auto *tree = static_cast<ExtQtTreePropertyBrowser *>(sheet->browser);
        QTreeWidget *view = tree->treeWidget();
        // Index 2 is field 2 of group 0, and 2 % 8 selects a text field, so a string value fits
        // it.
        QtVariantProperty *field = sheet->fields.at(2);
        // This is the row of the field's first browser item; its rectangle is taken before
        // recording starts.
        QTreeWidgetItem *row = tree->treeItem(sheet->browser->items(field).value(0));
        const QRect rowRect = view->visualItemRect(row);
        PaintRecorder recorder;
        view->viewport()->installEventFilter(&recorder);
        // Delivers paints already pending before the recorder is cleared, so only what the value
        // change causes is counted.
        QCoreApplication::processEvents();
        recorder.painted = QRegion();
        recorder.events = 0;

        const double start = benchNow();
        field->setValue(QStringLiteral("changed"));
        QCoreApplication::processEvents();
        const double changed = benchNow() - start;

        const QRect painted = recorder.painted.boundingRect();
        // Ceiling division of the painted height by the row height: with 20 px rows, 20 px painted
        // gives (20 + 19) / 20 = 1 row and 21 px gives 2. A row with no height gives -1.
        const int rowsPainted = rowRect.height() > 0 ? (painted.height() + rowRect.height() - 1) / rowRect.height() : -1;
        report.note(QStringLiteral("row %1 px high; painted %2 px high in %3 paint events")
                        .arg(rowRect.height()).arg(painted.height()).arg(recorder.events));
        report.atMost(QStringLiteral("rows repainted for one value change"), rowsPainted, 1.0,
                      QStringLiteral("rows"), 0);
        // The region painted outside the row's rectangle must have a bounding height of 0 px.
        report.atMost(QStringLiteral("painted area outside the changed row"),
                      double((recorder.painted - QRegion(rowRect)).boundingRect().height()), 0.0,
                      QStringLiteral("px"), 0);
        report.figure(QStringLiteral("one value change, repaint included"), changed * 1000,
                      QStringLiteral("ms"), 3);
    }
    return report.finish();
}
