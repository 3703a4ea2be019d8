#pragma once

#include <QByteArray>
#include <QLatin1String>

class QXmlStreamReader;
class QXmlStreamWriter;
class chunk;
class job;

// The Job element: every field of a job record as a child element, its
// attribute map and, on request, its chunks. withFlags writes the paused,
// locked and archived flags as the job holds them and reads them back (the
// queue cache needs them); without it they are written "0" and read as
// cleared, as job files and presets expect.
void writeJobElement(QXmlStreamWriter &writer, const job *item, bool withChunks,
                     bool withFlags = false);
void writeJobAttributes(QXmlStreamWriter &writer, const job *item);
void writeChunkElement(QXmlStreamWriter &writer, const chunk *item);

// Each is called on the start tag of its element and returns after its end
// tag (or where a reader error stopped it).
void readJobElement(QXmlStreamReader &reader, job *item, bool withFlags = false);
void readJobAttributes(QXmlStreamReader &reader, job *item);
void readChunkElement(QXmlStreamReader &reader, chunk *item);

// The same on bytes, for the queue cache's own writer and reader.
// appendJobElement lays the element out exactly as writeJobElement does in
// a jobs document (one level below the root).
void appendJobElement(QByteArray &out, const job *item, bool withChunks, bool withFlags);
// A child element of Job or Chunk with its decoded text: sets the field and
// answers true, or answers false for a name that is no field. `hint` (start
// at 0) follows the written order so that look-ups are mostly one
// comparison.
bool takeJobField(job *item, QLatin1String name, const QByteArray &text, bool base64, bool withFlags,
                  int &hint);
bool takeChunkField(chunk *item, QLatin1String name, const QByteArray &text, bool base64, int &hint);
