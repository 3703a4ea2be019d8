// The texts the programs show carry no known misspelling and no sentence
// run into the next: every source, form and resource of the programs,
// libraries and scripted peers is read.
#include <TestMain.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class SpellingTest : public QObject
{
    Q_OBJECT

private slots:
    void noKnownMisspelling_data()
    {
        QTest::addColumn<QString>("wrong");
        QTest::newRow("processes") << QStringLiteral("(?i)procesess");
        QTest::newRow("substituted") << QStringLiteral("(?i)substitued");
        QTest::newRow("useful") << QStringLiteral("(?i)usefull");
        QTest::newRow("successful") << QStringLiteral("(?i)successfull(?!y)");
        // A text where a full stop runs into the next sentence.
        QTest::newRow("space after a full stop")
            << QStringLiteral("\"[^\"\\n]*[a-z]\\.[A-Z][a-z][^\"\\n]*\"");
    }

    void noKnownMisspelling()
    {
        QFETCH(QString, wrong);
        const QRegularExpression pattern(wrong);
        QVERIFY(pattern.isValid());
        const QString root = qEnvironmentVariable("ROVANE_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "ROVANE_SOURCE_DIR is not set");
        int files = 0;
        QStringList found;
        for (const char *folder : {"console", "warden", "libs", "resources", "tools"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"),
                             QStringLiteral("*.py"), QStringLiteral("*.xml")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                ++files;
                if (QString::fromUtf8(file.readAll()).contains(pattern))
                    found << file.fileName().mid(root.size() + 1);
            }
        }
        QVERIFY2(files > 100, "the sources were not found");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(", "))));
    }
};

ROVANE_TEST_MAIN(SpellingTest)
#include "tst_spelling.moc"
