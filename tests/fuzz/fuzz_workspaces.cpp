// Workspaces.xml and the header layouts its views keep: whatever reads must
// write a file that reads back to the same workspaces.
#include "FuzzTarget.h"

#include <layouts/HeaderColumnsXml.h>
#include <layouts/Workspace.h>
#include <layouts/WorkspacesXml.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QBuffer>

namespace {

// The Text flag makes the read translate line ends to '\n', so the reader never sees "\r\n".
bool readWorkspaces(const QByteArray &bytes, QList<Workspace *> &workspaces, int *selected)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    XmlTargetReader reader(&workspaces);
    // selected receives the index the file marks as chosen. Callers start it at -1.
    return readWorkspacesFile(reader, &buffer, selected);
}

QByteArray writeWorkspaces(QList<Workspace *> &workspaces, int selected)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    XmlTargetWriter writer(&workspaces);
    fuzzCheck(writeWorkspacesFile(writer, &buffer, selected));
    return buffer.data();
}

// For each workspace item whose status map has a non-empty "headers" entry, reads that text as a
// column layout against one default Name column. The first read may report an error, but the
// layout it produces must write a text that reads back with no error and writes identically.
void readHeaderLayouts(const QList<Workspace *> &workspaces)
{
    const HeaderColumnList defaults{new HeaderColumn(QStringLiteral("Name"),
                                                     QStringLiteral("_builtin_name"), 1, 80)};
    for (const Workspace *workspace : workspaces) {
        for (const WorkspaceItem *item : workspace->items()) {
            const QString text = item->statusMap.value(QStringLiteral("headers"));
            if (text.isEmpty())
                continue;
            HeaderColumnList columns;
            headerColumnsFromXml(columns, defaults, text);
            // What reads writes a layout that reads back the same.
            const QString written = headerColumnsToXml(columns);
            HeaderColumnList again;
            QString error;
            headerColumnsFromXml(again, defaults, written, &error);
            fuzzCheck(error.isEmpty());
            fuzzCheck(headerColumnsToXml(again) == written);
            // Both lists own their columns and are cleared on each pass. The defaults are deleted
            // once, after the loops.
            clearHeaderColumns(columns);
            clearHeaderColumns(again);
        }
    }
    qDeleteAll(defaults);
}

} // namespace

ROVANE_FUZZ_TARGET(workspaces)
{
    QList<Workspace *> workspaces;
    int selected = -1;
    // Header layouts are checked even when the file fails to read, using whatever workspaces were
    // read before the failure.
    const bool read = readWorkspaces(input, workspaces, &selected);
    readHeaderLayouts(workspaces);
    if (read) {
        const QByteArray written = writeWorkspaces(workspaces, selected);
        QList<Workspace *> again;
        int selectedAgain = -1;
        fuzzCheck(readWorkspaces(written, again, &selectedAgain));
        fuzzCheck(selectedAgain == selected);
        // The written bytes are compared, not the objects: the second write must match the first,
        // and the selected index must survive the trip.
        fuzzCheck(writeWorkspaces(again, selectedAgain) == written);
        qDeleteAll(again);
    }
    // The first list is deleted whether or not it read.
    qDeleteAll(workspaces);
}
