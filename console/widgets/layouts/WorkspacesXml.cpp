/*
 * Writes and reads the workspace XML file. writeWorkspacesFile writes a "Rovane" document with the
 * version, a selectedID element and then one Workspace element per workspace, holding its fields
 * and items. readWorkspacesFile checks the root and version through readDocument and hands the
 * body to readWorkspaces. That function builds Workspace objects and appends them to the reader's
 * target list. Within each workspace it renumbers repeated view ids, and across the list it gives
 * fresh ids to new workspaces whose ids clash. Both directions find their list by casting target()
 * to QList<Workspace *>. When reading, unknown elements are skipped at every level.
 */
#include "WorkspacesXml.h"

#include <rframework/SkipUnknownElement.h>
#include "Workspace.h"
#include <rframework/XmlEnvelope.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace {

// Booleans are written as "1" or "0". The reader treats any nonzero integer as true, so "2" would
// also read back as set.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Status keys become element names; a key that is no XML name would make
// the whole file unreadable, so such an entry is left out.
bool isElementName(const QString &key)
{
    // The pattern is compiled once and shared. "zoom.level" passes. "2col" fails because it starts
    // with a digit, and "Xml_mode" fails the prefix check because XML reserves names that start
    // with xml in any case. Non-ASCII letters are outside the pattern, so keys containing them are
    // dropped too.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return name.match(key).hasMatch() && !key.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// The statusMap element is written even for an empty map. Dropped keys are skipped silently, so
// after a save and reload those entries are gone.
void writeStatusMap(QXmlStreamWriter &writer, const QMap<QString, QString> &statusMap)
{
    writer.writeStartElement(QStringLiteral("statusMap"));
    for (auto it = statusMap.constBegin(); it != statusMap.constEnd(); ++it) {
        if (!isElementName(it.key()))
            continue;
        writer.writeEmptyElement(it.key());
        writer.writeAttribute(QStringLiteral("value"), it.value());
    }
    writer.writeEndElement();
}

// QRect's right() and bottom() are inclusive. For example, QRect(10, 20, 100, 50) is written as
// left 10, right 109, top 20, bottom 69. readWorkspaceItem rebuilds it from the two corners,
// giving width 100 and height 50 again, so geometry survives a round trip exactly.
void writeWorkspaceItem(QXmlStreamWriter &writer, const WorkspaceItem &item)
{
    writer.writeStartElement(QStringLiteral("Item"));
    writer.writeTextElement(QStringLiteral("id"), QString::number(item.id));
    writer.writeTextElement(QStringLiteral("type"), QString::number(item.type));
    writer.writeTextElement(QStringLiteral("geometry_left"), QString::number(item.geometry.left()));
    writer.writeTextElement(QStringLiteral("geometry_right"), QString::number(item.geometry.right()));
    writer.writeTextElement(QStringLiteral("geometry_top"), QString::number(item.geometry.top()));
    writer.writeTextElement(QStringLiteral("geometry_bottom"), QString::number(item.geometry.bottom()));
    writer.writeTextElement(QStringLiteral("floating"), flag(item.floating));
    writer.writeTextElement(QStringLiteral("visible"), flag(item.visible));
    writer.writeTextElement(QStringLiteral("pinned"), flag(item.pinned));
    writer.writeTextElement(QStringLiteral("name"), item.name);
    writeStatusMap(writer, item.statusMap);
    writer.writeEndElement();
}

// The state bytes are base64 encoded so binary data can sit in a text element. nextViewId is
// written, but the reader discards it.
void writeWorkspace(QXmlStreamWriter &writer, const Workspace &workspace)
{
    writer.writeStartElement(QStringLiteral("Workspace"));
    writer.writeTextElement(QStringLiteral("name"), workspace.name());
    writer.writeTextElement(QStringLiteral("id"), QString::number(workspace.id()));
    writer.writeTextElement(QStringLiteral("nextViewId"), QString::number(workspace.nextViewId()));
    writer.writeTextElement(QStringLiteral("alignment"), QString::number(workspace.alignment()));
    writer.writeTextElement(QStringLiteral("status"),
                            QString::fromLatin1(workspace.state().toBase64()));
    for (const WorkspaceItem *item : workspace.items())
        writeWorkspaceItem(writer, *item);
    writer.writeEndElement();
}

// Each child's element name becomes the key and its value attribute becomes the value. A child
// without that attribute gives an empty string. If a key repeats, QMap::insert keeps the last
// value. The element's text is read only to move past the element and is then thrown away.
void readStatusMap(QXmlStreamReader &reader, QMap<QString, QString> &statusMap)
{
    while (nextChildElement(reader)) {
        const QString key = reader.name().toString();
        statusMap.insert(key, reader.attributes().value(QStringLiteral("value")).toString());
        readElementText(reader);
    }
}

// Starts from the item's current geometry, so a side missing from the file keeps its earlier
// value. The four sides arrive as separate elements in any order, which is why the rectangle is
// built only once, after the loop.
void readWorkspaceItem(QXmlStreamReader &reader, WorkspaceItem &item)
{
    int left = item.geometry.left();
    int top = item.geometry.top();
    int right = item.geometry.right();
    int bottom = item.geometry.bottom();
    while (nextChildElement(reader)) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("id"))
            item.id = readElementInt(reader);
        else if (name == QLatin1String("type"))
            item.type = readElementInt(reader);
        else if (name == QLatin1String("geometry_left"))
            left = readElementInt(reader);
        else if (name == QLatin1String("geometry_right"))
            right = readElementInt(reader);
        else if (name == QLatin1String("geometry_top"))
            top = readElementInt(reader);
        else if (name == QLatin1String("geometry_bottom"))
            bottom = readElementInt(reader);
        else if (name == QLatin1String("floating"))
            item.floating = readElementInt(reader) != 0;
        else if (name == QLatin1String("pinned"))
            item.pinned = readElementInt(reader) != 0;
        else if (name == QLatin1String("visible"))
            item.visible = readElementInt(reader) != 0;
        else if (name == QLatin1String("name"))
            item.name = readElementText(reader);
        else if (name == QLatin1String("statusMap"))
            readStatusMap(reader, item.statusMap);
        else
            skipUnknownElement(reader);
    }
    // If all four sides are missing, the default QRect() gives left 0, top 0, right -1, bottom -1.
    // Rebuilding from those corners yields a null rectangle again.
    item.geometry = QRect(QPoint(left, top), QPoint(right, bottom));
}

// A view id names one view; a hand-edited file may repeat one, which would
// make the console find the wrong view. Later repeats get fresh ids.
void renumberRepeatedViewIds(Workspace &workspace)
{
    // The first item with a given id keeps it. Later items with that id, and items with negative
    // ids, get an id from takeNextViewId. For example, ids 3, 3, -1, 5 keep the first 3 and the 5
    // and replace the other two. Each new id also goes into seen, so a later item carrying that
    // same id is renumbered as well.
    workspace.updateNextViewId();
    QSet<int> seen;
    for (WorkspaceItem *item : workspace.items()) {
        if (item->id < 0 || seen.contains(item->id))
            item->id = workspace.takeNextViewId();
        seen.insert(item->id);
    }
}

void readWorkspace(QXmlStreamReader &reader, Workspace &workspace)
{
    while (nextChildElement(reader)) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("Item")) {
            // These arguments are the values an item keeps for any field the file does not give.
            auto *item = new WorkspaceItem(WorkspaceItem::QueueView, 0, QString(), QRect(), false,
                                           true, false, nullptr);
            readWorkspaceItem(reader, *item);
            // Items whose type fails isValidType are deleted here and never reach the workspace.
            if (WorkspaceItem::isValidType(item->type))
                workspace.items().append(item);
            else
                delete item; // no view of that type exists
        } else if (name == QLatin1String("id")) {
            workspace.setId(readElementInt(reader));
        } else if (name == QLatin1String("nextViewId")) {
            readElementInt(reader); // always recomputed from the items
        } else if (name == QLatin1String("alignment")) {
            workspace.setAlignment(readElementInt(reader));
        } else if (name == QLatin1String("name")) {
            workspace.setName(readElementText(reader));
        } else if (name == QLatin1String("status")) {
            workspace.setState(QByteArray::fromBase64(readElementText(reader).toLatin1()));
        } else {
            skipUnknownElement(reader);
        }
    }
    // Runs after the loop so that every item of the workspace is known before ids are compared.
    renumberRepeatedViewIds(workspace);
}

// User workspace ids start at 1 and name one workspace each; workspaces read
// with an id below 1 or one already taken get ids above all others.
void assignFreeWorkspaceIds(QList<Workspace *> &workspaces, int firstRead)
{
    // greatest covers every workspace in the list, including ones present before this read, so
    // each new id is above all existing ids. Starting at 0 means the first fresh id is at least 1.
    // Only entries at firstRead or later are renumbered, while earlier ones still count as seen.
    // For example, existing ids 1, 2 and read ids 2, 0, 7 give greatest 7. The read 2 becomes 8,
    // the 0 becomes 9, and the 7 stays.
    int greatest = 0;
    for (const Workspace *workspace : qAsConst(workspaces))
        greatest = qMax(greatest, workspace->id());
    QSet<int> seen;
    for (int i = 0; i < workspaces.size(); ++i) {
        Workspace *workspace = workspaces.at(i);
        if (i >= firstRead && (workspace->id() < 1 || seen.contains(workspace->id())))
            workspace->setId(++greatest);
        seen.insert(workspace->id());
    }
}

void readWorkspaces(XmlTargetReader &reader, int *selectedId, QObject *parent)
{
    auto *workspaces = static_cast<QList<Workspace *> *>(reader.target());
    // Records the list's size before anything is appended, so only workspaces from this file are
    // renumbered.
    const int firstRead = workspaces ? workspaces->size() : 0;
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Workspace")) {
            // Without a target list, each workspace is still parsed so the reader moves past it,
            // and is then deleted.
            auto *workspace = new Workspace(parent);
            readWorkspace(reader, *workspace);
            if (workspaces)
                workspaces->append(workspace);
            else
                delete workspace;
        } else if (reader.name() == QLatin1String("selectedID")) {
            const int id = readElementInt(reader);
            // The selectedID value is stored only when the caller passed a place for it.
            if (selectedId)
                *selectedId = id;
        } else {
            skipUnknownElement(reader);
        }
    }
    // This runs on whatever was appended by the time the loop ends.
    if (workspaces)
        assignFreeWorkspaceIds(*workspaces, firstRead);
}

} // namespace

bool writeWorkspacesFile(XmlTargetWriter &writer, QIODevice *device, int selectedId)
{
    // Without a target list, only selectedID is written.
    const auto *workspaces = static_cast<const QList<Workspace *> *>(writer.target());
    writer.setDevice(device);
    writeDocumentStart(writer, QStringLiteral("Rovane"), QLatin1String(XmlDocumentVersion));
    // selectedID comes before all Workspace elements.
    writer.writeTextElement(QStringLiteral("selectedID"), QString::number(selectedId));
    if (workspaces) {
        for (const Workspace *workspace : *workspaces)
            writeWorkspace(writer, *workspace);
    }
    writer.writeEndDocument();
    // Success depends only on the writer's error state after the document is closed.
    return !writer.hasError();
}

bool readWorkspacesFile(XmlTargetReader &reader, QIODevice *device, int *selectedId,
                        QObject *workspaceParent)
{
    reader.setDevice(device);
    // The translated message goes to readDocument, which uses it when the root element or version
    // does not match. The lambda reads the document's children.
    readDocument(reader, QStringLiteral("Rovane"), QLatin1String(XmlDocumentVersion),
                 QCoreApplication::translate("Workspace", "Invalid workspace structure file."),
                 [&] { readWorkspaces(reader, selectedId, workspaceParent); });
    return !reader.hasError();
}
