#pragma once

#include <QList>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;
class XmlTargetReader;
class XmlTargetWriter;
class historyChunk;

// Chunk archives ("*.axl"): chunk history records under the Rovane 8.0
// envelope.
//
// The writer's target is the QList<historyChunk *> to write; the reader's
// target is the QList<historyChunk *> the records read are appended to (the
// caller owns them, also after a failed read). The writer answers false
// when the device refused the data.
bool writeHistoryChunksArchive(XmlTargetWriter &writer, QIODevice *device);
bool writeHistoryChunksArchive(QXmlStreamWriter &writer, QIODevice *device,
                               const QList<historyChunk *> &records);
void writeHistoryChunkElement(QXmlStreamWriter &writer, const historyChunk *record);

bool readHistoryChunksArchive(XmlTargetReader &reader, QIODevice *device);
bool readHistoryChunksArchive(QXmlStreamReader &reader, QIODevice *device,
                              QList<historyChunk *> &records);
void readHistoryChunkElements(QXmlStreamReader &reader, QList<historyChunk *> &records);
void readHistoryChunkElement(QXmlStreamReader &reader, historyChunk *record);
