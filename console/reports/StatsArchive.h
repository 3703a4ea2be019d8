#pragma once

#include "RConsoleStatisticsSample.h"

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;
class XmlTargetReader;
class XmlTargetWriter;

// Statistics archives (".axl"): samples as "Stats" elements under the
// Rovane 8.0 envelope. The statistics view's export writes them and the
// history browser's import reads them.

// One "Stats" element with the sample's 30 values.
void writeStatsSample(QXmlStreamWriter &writer, const RConsoleStatisticsSample &sample);
// On the start tag of a "Stats" element: fills the sample from its children
// and returns on the element's end tag. Unknown children are skipped; a
// value that does not convert reads as 0.
void readStatsSample(QXmlStreamReader &reader, RConsoleStatisticsSample &sample);

// The whole document, one "Stats" per sample of the writer's target
// (a StatsSampleList); false when the device refused the data.
bool writeStatsArchive(XmlTargetWriter &writer, QIODevice *device);
// Reads a whole document, appending new samples to the reader's target (a
// StatsSampleList that owns them, also after a failed read). Another root
// or version fails with "Invalid workspace structure file.".
bool readStatsArchive(XmlTargetReader &reader, QIODevice *device);
// The children of the root: each "Stats" becomes a sample of the target.
void readStatsElements(XmlTargetReader &reader);
