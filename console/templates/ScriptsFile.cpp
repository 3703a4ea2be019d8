/*
 * Serialises the user script list into the console's XML envelope and reads it back. The reader
 * and writer carry an untyped target pointer that targetList casts to QList<scriptItem *>, so they
 * must be constructed with such a list. Writing emits one Script element per item with six text
 * children. Reading walks the Script elements, creates each item with the given owner, fills it
 * field by field and appends it; unknown elements at either level are skipped.
 */
#include "ScriptsFile.h"

#include "scriptItem.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlEnvelope.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QCoreApplication>
#include <QIODevice>


namespace {
const QString RootName = QStringLiteral("Rovane");

QList<scriptItem *> &targetList(void *target)
{
    return *static_cast<QList<scriptItem *> *>(target);
}

// A text that is not a decimal integer reads as 0.
int decimal(const QString &text)
{
    // Base 10 is forced: "12" gives 12, while "", "3.5" or "0x4" give 0.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

bool writeScriptsFile(XmlTargetWriter &writer, QIODevice *device)
{
    writer.setDevice(device);
    writeDocumentStart(writer, RootName, QLatin1String(XmlDocumentVersion));
    for (const scriptItem *script : qAsConst(targetList(writer.target())))
        writeScriptItem(writer, script);
    writer.writeEndElement();
    writer.writeEndDocument();
    // Returns true in every case; ScriptsStore::save reads writer.hasError() to learn whether
    // writing failed.
    return true;
}

void writeScriptItem(XmlTargetWriter &writer, const scriptItem *script)
{
    writer.writeStartElement(QStringLiteral("Script"));
    writer.writeTextElement(QStringLiteral("actionName"), script->actionName());
    writer.writeTextElement(QStringLiteral("groupName"), script->groupName());
    writer.writeTextElement(QStringLiteral("content"), script->content());
    // The two contexts are written as decimal numbers, the form decimal() reads back.
    writer.writeTextElement(QStringLiteral("launchingContext"), QString::number(script->launchingContext()));
    writer.writeTextElement(QStringLiteral("locationContext"), QString::number(script->locationContext()));
    writer.writeTextElement(QStringLiteral("launchingContextFilter"), script->launchingContextFilter());
    writer.writeEndElement();
}

bool readScriptsFile(XmlTargetReader &reader, QIODevice *device, QObject *owner)
{
    reader.setDevice(device);
    readDocument(reader, RootName, QLatin1String(XmlDocumentVersion),
                 QCoreApplication::translate("scriptsFile", "Invalid workspace structure file."),
                 [&] { readScriptsBody(reader, owner); });
    return !reader.hasError();
}

void readScriptsBody(XmlTargetReader &reader, QObject *owner)
{
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Script")) {
            auto *script = new scriptItem(owner);
            readScriptItem(reader, script);
            targetList(reader.target()).append(script);
        } else {
            skipUnknownElement(reader);
        }
    }
}

void readScriptItem(XmlTargetReader &reader, scriptItem *script)
{
    while (nextChildElement(reader)) {
        const auto name = reader.name();
        // Elements may come in any order, and a repeated one overwrites the earlier value; a
        // missing one leaves the scriptItem's own default.
        if (name == QLatin1String("actionName"))
            script->setActionName(readElementText(reader));
        else if (name == QLatin1String("groupName"))
            script->setGroupName(readElementText(reader));
        else if (name == QLatin1String("content"))
            script->setContent(readElementText(reader));
        else if (name == QLatin1String("launchingContextFilter"))
            script->setLaunchingContextFilter(readElementText(reader));
        else if (name == QLatin1String("launchingContext"))
            script->setLaunchingContext(decimal(readElementText(reader)));
        else if (name == QLatin1String("locationContext"))
            script->setLocationContext(decimal(readElementText(reader)));
        else
            skipUnknownElement(reader);
    }
}
