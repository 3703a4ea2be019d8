#pragma once

#include <QList>

class QIODevice;
class QObject;
class Workspace;
class XmlTargetReader;
class XmlTargetWriter;

// Workspaces.xml: the user's workspaces under the root "Rovane" version
// "8.0", with the id of the workspace selected in the chooser.

// Writes the workspaces of the writer's target (a QList<Workspace *>) to the
// device. False when the device refused the data.
bool writeWorkspacesFile(XmlTargetWriter &writer, QIODevice *device, int selectedId);

// Appends the file's workspaces, parented to workspaceParent, to the reader's
// target (a QList<Workspace *>) and gives the file's "selectedID" to
// selectedId when there is one. True when the whole file was read without an
// error; otherwise the reader holds the error and what was read before it
// stays in the list. Items of unknown types are dropped; view ids that repeat
// within a workspace, or are negative, and workspace ids below 1 or already
// taken are replaced by fresh ones.
bool readWorkspacesFile(XmlTargetReader &reader, QIODevice *device, int *selectedId = nullptr,
                        QObject *workspaceParent = nullptr);
