#include "LayoutsTests.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlTargetReader.h>

#include <QtTest>

namespace {

// Reads the children of the root: "known" elements give their text, all
// others are skipped whole.
QStringList readKnown(XmlTargetReader &reader)
{
    auto *found = static_cast<QStringList *>(reader.target());
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("root"))
            continue;
        if (reader.name() == QLatin1String("known"))
            found->append(reader.readElementText());
        else
            skipUnknownElement(reader);
    }
    return *found;
}

} // namespace

class XmlReadingTest : public QObject
{
    Q_OBJECT

private slots:
    void skipsNestedUnknownElements_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<bool>("error");

        QTest::newRow("flat") << "<root><x/><known>a</known></root>" << QStringList{"a"} << false;
        QTest::newRow("nested with text and known names inside")
            << "<root><x>t<y><known>hidden</known>u</y><z a='1'/>v</x><known>b</known></root>"
            << QStringList{"b"} << false;
        QTest::newRow("same name nested")
            << "<root><x><x><x/></x></x><known>c</known><x/></root>" << QStringList{"c"} << false;
        QTest::newRow("comments and cdata")
            << "<root><x><!-- <known>no</known> --><![CDATA[<known>no</known>]]></x><known>d</known></root>"
            << QStringList{"d"} << false;
        QTest::newRow("cut inside unknown")
            << "<root><known>e</known><x><y>text" << QStringList{"e"} << true;
    }

    void skipsNestedUnknownElements()
    {
        QFETCH(QString, xml);
        QFETCH(QStringList, known);
        QFETCH(bool, error);

        QStringList found;
        XmlTargetReader reader(&found);
        QCOMPARE(reader.target(), static_cast<void *>(&found));
        reader.addData(xml);
        QCOMPARE(readKnown(reader), known);
        QCOMPARE(reader.hasError(), error);
    }

    void stopsOnTheSkippedElementsEnd()
    {
        QXmlStreamReader reader(QStringLiteral("<root><x><y/><z>t</z></x><after/></root>"));
        reader.readNextStartElement(); // root
        reader.readNextStartElement(); // x
        skipUnknownElement(reader);
        QVERIFY(reader.isEndElement());
        QCOMPARE(reader.name().toString(), QStringLiteral("x"));
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.name().toString(), QStringLiteral("after"));
    }

    void returnsAtOnceAtTheEnd()
    {
        QXmlStreamReader reader(QStringLiteral("<root/>"));
        while (!reader.atEnd())
            reader.readNext();
        skipUnknownElement(reader);
        QVERIFY(reader.atEnd());
        QVERIFY(!reader.hasError());
        skipUnknownElement(static_cast<QXmlStreamReader *>(nullptr));
    }

    void deepNestingDoesNotExhaustTheStack()
    {
        const int depth = 200000;
        QString xml = QStringLiteral("<root><x>");
        xml += QString(QStringLiteral("<a>")).repeated(depth);
        xml += QString(QStringLiteral("</a>")).repeated(depth);
        xml += QStringLiteral("</x><known>deep</known></root>");
        QStringList found;
        XmlTargetReader reader(&found);
        reader.addData(xml);
        QCOMPARE(readKnown(reader), QStringList{"deep"});
    }
};

QObject *createXmlReadingTest(QObject *parent)
{
    auto *test = new XmlReadingTest;
    test->setParent(parent);
    return test;
}

#include "tst_xmlreading.moc"
