#include "TestProfile.h"

#include <rtemplate/RManager.h>
#include <rtemplate/RPythonLock.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateException.h>
#include <rtemplate/RTemplateItem.h>

#include <QApplication>
#include <QFile>
#include <QtTest>

using namespace RTemplateEngine;

namespace {
QString skeleton(const QString &name)
{
    QFile file(QStringLiteral(":/Template/Resources/%1_template_skeleton.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
} // namespace

class tst_RTemplate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parseSkeletons();
    void cleanupTestCase();
};

void tst_RTemplate::initTestCase()
{
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
}

void tst_RTemplate::parseSkeletons()
{
    RManager *manager = RManager::getUniqueClass(true);
    for (const QString &name : {QStringLiteral("multiframe"), QStringLiteral("imageslicing"),
                                QStringLiteral("singlehost"), QStringLiteral("broadcast")}) {
        QString error;
        const QString text = skeleton(name);
        QVERIFY(!text.isEmpty());
        RTemplate *t = manager->parsePython(text, name + QStringLiteral(".py"), true, error, true);
        QVERIFY2(t, qPrintable(error));
        qDebug() << t->getID() << t->getName() << t->getSubmissionItems().size();
        t->Release();
    }
}

void tst_RTemplate::cleanupTestCase()
{
    RManager::destroyUniqueClass();
}

ROVANE_TEST_MAIN(tst_RTemplate)
#include "tst_rtemplate.moc"
