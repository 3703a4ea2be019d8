/*
 * Saves and loads a pools model as an XML document with a versioned "Rovane" root holding one
 * rootPool element per pool. Writing walks the model's pools and their members in order. Reading
 * first collects whole pools into a local list and touches the model only once the document has
 * parsed without error. The model's received staging area then takes the pools, and the model is
 * cleared and committed in a single reset.
 */
#include "poolSnapshot.h"

#include "poolsModel.h"

#include <rframework/SkipUnknownElement.h>

#include <rframework/XmlEnvelope.h>

#include <QCoreApplication>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using RClientLib::RPool;
using RClientLib::RPoolItem;

namespace {

QString snapshotText(const QByteArray &utf8) { return QString::fromUtf8(utf8); }

// Surrounding blanks are ignored; text that is not a number gives 0, so "abc" counts as 0.
int snapshotNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Name and address may come in either order; a missing element leaves its argument untouched,
// which is empty for the caller's fresh arrays.
void readSnapshotItem(QXmlStreamReader &reader, QByteArray &name, QByteArray &address)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("name"))
            name = reader.readElementText().toUtf8();
        else if (reader.name() == QLatin1String("ip"))
            address = reader.readElementText().toUtf8();
        else
            skipUnknownElement(reader);
    }
}

// Reads the children of one rootPool until its end tag; unknown tags are skipped, so a file with
// extra elements still loads.
RPool readSnapshotPool(QXmlStreamReader &reader)
{
    RPool pool;
    while (reader.readNextStartElement()) {
        const QStringRef tag = reader.name();
        if (tag == QLatin1String("name")) {
            pool.setName(reader.readElementText().toUtf8());
        } else if (tag == QLatin1String("nodesPriority")) {
            pool.setNodesPriority(snapshotNumber(reader.readElementText()));
        } else if (tag == QLatin1String("jobsPriority")) {
            pool.setJobsPriority(snapshotNumber(reader.readElementText()));
        } else if (tag == QLatin1String("hasNodesPriority")) {
            pool.setHasNodesPriority(snapshotNumber(reader.readElementText()) != 0);
        } else if (tag == QLatin1String("hasJobsPriority")) {
            pool.setHasJobsPriority(snapshotNumber(reader.readElementText()) != 0);
        } else if (tag == QLatin1String("autoPoolIpFilter")) {
            pool.setAutoPoolIpFilter(reader.readElementText().toUtf8());
        } else if (tag == QLatin1String("autoPoolHostnameFilter")) {
            pool.setAutoPoolHostnameFilter(reader.readElementText().toUtf8());
        } else if (tag == QLatin1String("item")) {
            // Fresh arrays for each item, so a member missing an ip or name gets an empty value
            // rather than the previous member's.
            QByteArray name, address;
            readSnapshotItem(reader, name, address);
            pool.addNode(name, address);
        } else {
            skipUnknownElement(reader);
        }
    }
    return pool;
}

} // namespace

namespace poolSnapshot {

// Each pool is written from the model's shown set in row order; members are written ip first, name
// second.
bool write(QIODevice *device, const poolsModel &model)
{
    QXmlStreamWriter writer(device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(QStringLiteral("Rovane"));
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(XmlDocumentVersion));
    for (const RPool *pool : model.shownPools().getInnerPoolsContainer()) {
        writer.writeStartElement(QStringLiteral("rootPool"));
        writer.writeTextElement(QStringLiteral("name"), snapshotText(pool->getName()));
        writer.writeTextElement(QStringLiteral("nodesPriority"), QString::number(pool->getNodesPriority()));
        writer.writeTextElement(QStringLiteral("jobsPriority"), QString::number(pool->getJobsPriority()));
        // The flags are written as "1" or "0"; the reader treats any non-zero number as true.
        writer.writeTextElement(QStringLiteral("hasNodesPriority"), pool->getHasNodesPriority() ? "1" : "0");
        writer.writeTextElement(QStringLiteral("hasJobsPriority"), pool->getHasJobsPriority() ? "1" : "0");
        writer.writeTextElement(QStringLiteral("autoPoolIpFilter"), snapshotText(pool->getAutoPoolIpFilter()));
        writer.writeTextElement(QStringLiteral("autoPoolHostnameFilter"),
                                snapshotText(pool->getAutoPoolHostnameFilter()));
        for (const RPoolItem &item : pool->getInnerNodesContainer()) {
            writer.writeStartElement(QStringLiteral("item"));
            writer.writeTextElement(QStringLiteral("ip"), snapshotText(item.getHostIp()));
            writer.writeTextElement(QStringLiteral("name"), snapshotText(item.getHostName()));
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

// The first start element must be the root with the exact version attribute; anything else stops
// parsing with the structure error.
bool read(QIODevice *device, poolsModel *model, QString *reason)
{
    QXmlStreamReader reader(device);
    QList<RPool> pools;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() != QLatin1String("Rovane")
            || reader.attributes().value(QLatin1String("version"))
                   != QLatin1String(XmlDocumentVersion)) {
            reader.raiseError(QCoreApplication::translate("poolSnapshot", "Invalid rovane structure file."));
            break;
        }
        rootSeen = true;
        // Collects only the rootPool children of the root; other children are skipped whole.
        pools.clear();
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("rootPool"))
                pools.append(readSnapshotPool(reader));
            else
                skipUnknownElement(reader);
        }
    }
    // A document with no start element at all is also refused with the structure error.
    if (!reader.hasError() && !rootSeen)
        reader.raiseError(QCoreApplication::translate("poolSnapshot", "Invalid rovane structure file."));
    if (reader.hasError()) {
        if (reason)
            *reason = reader.errorString();
        return false;
    }
    // The model changes only past this point, so a failed read leaves its pools as they were.
    model->clearReceived();
    for (const RPool &pool : qAsConst(pools))
        model->addReceivedPool(pool);
    // Removing the old rows first announces them to views as removed before the reset brings in
    // the new pools.
    model->clear();
    model->commitReceived();
    return true;
}

} // namespace poolSnapshot
