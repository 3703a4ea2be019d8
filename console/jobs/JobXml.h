#pragma once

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
