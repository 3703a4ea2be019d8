#include "tst_console.h"

#include "Console.h"

#include <rclientlib/RFarmConstants.h>

#include <QueueServices.h>
#include <admin/poolsModel.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RPool.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QFile>
#include <QIcon>
#include <QStatusBar>
#include <QtTest>

namespace JobStatus = RClientLib::JobStatus;

using RTemplateEngine::RManager;

namespace {
const QByteArray engineTemplate = "import RTemplateAPI\n"
                                  "manager = RTemplateAPI.RManager.getUniqueClass()\n"
                                  "class T(RTemplateAPI.RTemplate):\n"
                                  "\tdef __init__(self):\n"
                                  "\t\tRTemplateAPI.RTemplate.__init__(self)\n"
                                  "\t\tself.setID(31)\n"
                                  "\t\tself.setName(\"Engine\")\n"
                                  "manager.installPyTemplate(T())\n";
} // namespace

// The hub hands the queue views the templates of the process-wide manager,
// the pools of its pools model as they are when asked, and gives the jobs
// model its status pictures and template names.
void tst_Console::queueServicesInstalledAtSetUp()
{
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    RManager *manager = RManager::getUniqueClass(true);
    manager->clear();
    QString error;
    RTemplateEngine::RTemplate *parsed =
        manager->parsePython(QString::fromUtf8(engineTemplate), QStringLiteral("engine.py"), true,
                             error, true);
    QVERIFY2(parsed, qPrintable(error));
    parsed->Release();

    QueueServices::templates = nullptr;
    QueueServices::poolNames = nullptr;
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    QVERIFY(QueueServices::templates);
    QVERIFY(QueueServices::poolNames);
    QCOMPARE(QueueServices::templates(), (QList<QPair<int, QString>>{{31, "Engine"}}));
    // The engine chooser and "Send job to" come with the submission panel.
    QVERIFY(QueueServices::chooseTemplate);
    QVERIFY(QueueServices::loadIntoSubmission);

    // Pools are read when asked, so a model made later still counts.
    QCOMPARE(QueueServices::poolNames(), QStringList());
    console.setPoolsModel(new poolsModel(&console));
    for (const char *name : {"render", "comp"}) {
        RClientLib::RPool pool;
        pool.setName(name);
        console.poolsModelPtr()->addPool(pool);
    }
    QCOMPARE(QueueServices::poolNames().size(), 2);
    QVERIFY(QueueServices::poolNames().contains(QStringLiteral("render")));
    QVERIFY(QueueServices::poolNames().contains(QStringLiteral("comp")));

    jobsBaseModel *model = console.jobsModel();
    QVERIFY(model);
    auto *item = new job(5);
    item->setStatus(JobStatus::Completed);
    item->setTemplateID(31);
    QVERIFY(model->addJob(item));
    const QModelIndex index = model->index(0, 0);
    const QIcon icon = qvariant_cast<QIcon>(model->data(index, Qt::DecorationRole));
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(16, 16).isNull());
    QCOMPARE(model->data(model->index(0, 12)).toString(), QStringLiteral("Engine"));

    manager->clear();
}

// Every status picture the queue views load is in the resources at the size
// of the counters and the rows.
void tst_Console::jobPicturesInResources_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"onqueue", "started", "completed", "completedw", "completede",
                             "warning", "error", "locked", "paused", "folder", "paused_folder",
                             "action", "archived"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_Console::jobPicturesInResources()
{
    QFETCH(QString, name);
    for (int size : {16, 24}) {
        QPixmap pixmap;
        Console::loadPixmap(true, pixmap, QStringLiteral("Jobs/"),
                            QStringLiteral("jobs/%1_%2.png").arg(name).arg(size));
        QCOMPARE(pixmap.size(), QSize(size, size));
    }
}
