#pragma once

#include <QList>

class QIODevice;
class QObject;
class XmlTargetReader;
class XmlTargetWriter;
class scriptItem;

// scripts.xml: the user scripts as "Script" elements in the console's XML
// envelope. The target of the reader and the writer is a QList<scriptItem *>.

bool writeScriptsFile(XmlTargetWriter &writer, QIODevice *device);
void writeScriptItem(XmlTargetWriter &writer, const scriptItem *script);

// True when the reader ends without an error. New scripts get `owner` as
// their Qt parent; a script cut off by an error is still appended.
bool readScriptsFile(XmlTargetReader &reader, QIODevice *device, QObject *owner);
void readScriptsBody(XmlTargetReader &reader, QObject *owner);
void readScriptItem(XmlTargetReader &reader, scriptItem *script);
