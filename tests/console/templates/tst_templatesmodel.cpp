/*
 * Tests templatesModel, its sorting proxy, supportedTemplatesDialog and editTemplate's file name
 * and UID checks against small RManager sets built by ManagerFixture. Each fixture owns a freshly
 * allocated manager, loaded with templates parsed from sampleTemplate, and destroys it when it
 * goes out of scope, so every model and dialog built over it is declared after it and goes first.
 * Models are wrapped in QAbstractItemModelTester so that structural errors fail the test.
 * Data-driven cases cover supported-UID strings and the refusals of the properties dialog.
 */
#include "TemplatesTestSupport.h"

#include <ModalDialogDriver.h>
#include <editTemplate.h>
#include <supportedTemplatesDialog.h>
#include <templatesModel.h>

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;

namespace {

// A separate manager with templates (UID, name, file name "t<UID>.py").
class ManagerFixture
{
public:
    // Allocates the manager, then parses each (UID, name) pair into it in list order.
    explicit ManagerFixture(const QList<QPair<int, QString>> &templates)
        : manager(RManager::allocateClass())
    {
        for (const auto &entry : templates)
            add(entry.first, entry.second);
    }
    ~ManagerFixture() { RManager::destroyClass(manager); }
    // QVERIFY2 inside this void member only returns from add: a failed parse marks the test failed
    // while the constructor carries on with the next entry.
    void add(int uid, const QString &name)
    {
        QString error;
        RTemplate *templ = manager->parsePython(sampleTemplate(uid, name), QStringLiteral("t%1.py").arg(uid), true,
                                                error, true);
        QVERIFY2(templ, qPrintable(error));
        templ->Release();
    }
    RManager *manager;
};

} // namespace

class TemplatesModelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startPython()); }
    void rowsAndHeaders();
    void changesShowAfterReset();
    void sorting();
    void supportedTemplates_data();
    void supportedTemplates();
    void fileNameAndUidChecks_data();
    void fileNameAndUidChecks();
};

void TemplatesModelTest::rowsAndHeaders()
{
    // An empty manager gives zero rows; the header labels are read for horizontal section 0 and
    // vertical section 1.
    ManagerFixture empty({});
    templatesModel model(empty.manager);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("Name"));

    ManagerFixture set({{3, QStringLiteral("Mosaic")}, {12, QStringLiteral("Bristle")}});
    templatesModel filled(set.manager);
    QAbstractItemModelTester filledTester(&filled, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(filled.rowCount(), 2);
    QCOMPARE(filled.columnCount(), 2);
    // The ID column holds ints. Row order is not fixed here, so the name at row 1 is checked
    // against whichever UID that row holds.
    QCOMPARE(filled.index(0, 0).data().userType(), int(QMetaType::Int));
    QCOMPARE(filled.index(1, 1).data(Qt::EditRole).toString(),
             filled.index(1, 0).data().toInt() == 12 ? QStringLiteral("Bristle") : QStringLiteral("Mosaic"));
    // An out-of-range row, the tooltip role and any child index all come back invalid, as the
    // model is a flat table.
    QVERIFY(!filled.index(2, 0).isValid());
    QVERIFY(!filled.data(filled.index(0, 0), Qt::ToolTipRole).isValid());
    QVERIFY(!filled.index(0, 0, filled.index(0, 0)).isValid());
}

void TemplatesModelTest::changesShowAfterReset()
{
    ManagerFixture set({{3, QStringLiteral("Mosaic")}});
    templatesModel model(set.manager);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex kept = model.index(0, 1);
    set.manager->unloadTemplate(3);
    set.manager->flushGC();
    // An index made before the change reads nothing rather than a freed
    // template.
    QVERIFY(!kept.data().isValid());
    set.add(4, QStringLiteral("Nodal"));
    set.add(5, QStringLiteral("Houdini"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // reset emits exactly one modelReset and rereads the manager, which now holds UIDs 4 and 5.
    model.reset();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 2);
}

void TemplatesModelTest::sorting()
{
    ManagerFixture set({{2, QStringLiteral("zeta")}, {10, QStringLiteral("Alpha")}, {3, QStringLiteral("beta")}});
    templatesModel model(set.manager);
    templatesProxyModel proxy;
    proxy.setSourceModel(&model);
    // Column 0 is compared as numbers: 2, 3, 10, where text order would give 10, 2, 3.
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(proxy.index(0, 0).data().toInt(), 2);
    QCOMPARE(proxy.index(1, 0).data().toInt(), 3);
    QCOMPARE(proxy.index(2, 0).data().toInt(), 10);
    proxy.sort(1, Qt::AscendingOrder);
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row)
        names << proxy.index(row, 1).data().toString();
    QCOMPARE(names, QStringList({"Alpha", "beta", "zeta"}));   // locale-aware, not by code
}

void TemplatesModelTest::supportedTemplates_data()
{
    // Each row gives a comma-separated UID string and the expected list items, sorted by text,
    // with "+" for the yes icon and "-" for the no icon. "3, 12" marks only Mosaic, because the
    // blank before 12 is kept. "99,4" ignores the unknown 99 and marks Nodal.
    QTest::addColumn<QString>("uids");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two supported") << "3,12" << QStringList{"Bristle (12)+", "Mosaic (3)+", "Nodal (4)-"};
    QTest::newRow("blank is not trimmed") << "3, 12" << QStringList{"Bristle (12)-", "Mosaic (3)+", "Nodal (4)-"};
    QTest::newRow("empty") << "" << QStringList{"Bristle (12)-", "Mosaic (3)-", "Nodal (4)-"};
    QTest::newRow("unknown uid adds nothing") << "99,4" << QStringList{"Bristle (12)-", "Mosaic (3)-", "Nodal (4)+"};
}

void TemplatesModelTest::supportedTemplates()
{
    QFETCH(QString, uids);
    QFETCH(QStringList, expected);
    ManagerFixture set({{3, QStringLiteral("Mosaic")}, {12, QStringLiteral("Bristle")}, {4, QStringLiteral("Nodal")}});
    templatesModel model(set.manager);
    QPixmap yesPixmap(16, 16);
    yesPixmap.fill(Qt::green);
    const QIcon yes(yesPixmap);
    QPixmap noPixmap(16, 16);
    noPixmap.fill(Qt::red);
    const QIcon no(noPixmap);
    // Both icons are plain coloured pixmaps, so an item's icon is matched to yes by cacheKey
    // rather than by its pixels.
    supportedTemplatesDialog dialog(&model, yes, no);
    dialog.setSupportedTemplates(uids);
    dialog.setSupportedTemplates(uids);   // a second call starts afresh
    QStringList seen;
    for (int row = 0; row < dialog.listWidget()->count(); ++row) {
        const QListWidgetItem *item = dialog.listWidget()->item(row);
        const bool isYes = item->icon().cacheKey() == yes.cacheKey();
        seen << item->text() + (isYes ? QStringLiteral("+") : QStringLiteral("-"));
    }
    QCOMPARE(seen, expected);
}

void TemplatesModelTest::fileNameAndUidChecks_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("refusal");   // empty: accepted

    // The fixture holds Mosaic (3, t3.py) and Bristle (12, t12.py). Editing an existing template
    // starts from t3.py and 3: keeping both values is accepted, and taking either of Bristle's is
    // refused with a message naming its owner.
    QTest::newRow("unchanged existing") << false << "t3.py" << "3" << QString();
    QTest::newRow("uid of another") << false << "t3.py" << "12"
                                    << "UID 12 already used by another instanced template (Bristle(t12.py))";
    QTest::newRow("file of another") << false << "t12.py" << "3"
                                     << "Filename t12.py already used by another instanced template (Bristle(12))";
    QTest::newRow("not a number") << false << "t3.py" << "abc" << "UID must be greater than 0!";
    // The extension check is case-sensitive, so new.PY is refused while ".py" alone is accepted.
    QTest::newRow("upper-case PY") << false << "new.PY" << "3"
                                   << "Template filename cannot be empty and must end with .py extension!";
    QTest::newRow(".py alone") << false << ".py" << "3" << QString();
    QTest::newRow("folder refused") << false << "../evil.py" << "3"
                                    << "Template filename cannot contain folder separators or \"..\"!";
    QTest::newRow("backslash refused") << false << "a\\b.py" << "3"
                                       << "Template filename cannot contain folder separators or \"..\"!";
    // A new template's proposal is checked the same way, so t3.py is refused as Mosaic's file
    // name.
    QTest::newRow("new template checks its proposal") << true << "t3.py" << "40"
                                                      << "Filename t3.py already used by another instanced template (Mosaic(3))";
    QTest::newRow("new free proposal") << true << "untitled_40.py" << "40" << QString();
}

void TemplatesModelTest::fileNameAndUidChecks()
{
    QFETCH(bool, isNew);
    QFETCH(QString, fileName);
    QFETCH(QString, uid);
    QFETCH(QString, refusal);
    ManagerFixture set({{3, QStringLiteral("Mosaic")}, {12, QStringLiteral("Bristle")}});
    editTemplate dialog(set.manager);
    dialog.setNewTemplate(isNew);
    // A new template gets the values as its proposal. An existing one starts from Mosaic's values,
    // and the line edits are then overwritten as a user would type them.
    if (isNew) {
        dialog.setFileName(fileName);
        dialog.setUID(uid.toInt());
    } else {
        dialog.setFileName(QStringLiteral("t3.py"));
        dialog.setUID(3);
        dialog.findChild<QLineEdit *>(QStringLiteral("templateName"))->setText(fileName);
        dialog.findChild<QLineEdit *>(QStringLiteral("templateUID"))->setText(uid);
    }
    dialog.show();
    ModalDialogDriver driver;
    // The refusal box is modal, so OK is armed before the click that raises it; when nothing is
    // armed, no dialog is expected.
    if (!refusal.isEmpty())
        driver.pressButton(QStringLiteral("OK"));
    dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QVERIFY(driver.waitUntilDone());
    if (refusal.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(driver.seenDialogs().isEmpty());
        QCOMPARE(dialog.fileName(), fileName);
        return;
    }
    // A refusal leaves the dialog's result at 0, with exactly one message that contains the
    // expected text.
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(driver.seenDialogs().size(), 1);
    QVERIFY2(driver.seenDialogs().first().contains(refusal), qPrintable(driver.seenDialogs().first()));
}

int runTemplatesModelTests(int argc, char **argv)
{
    // Entry point that runs this suite with QTest; the return value is QTest's failure count.
    TemplatesModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_templatesmodel.moc"
