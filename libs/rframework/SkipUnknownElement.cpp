#include "SkipUnknownElement.h"

#include <QXmlStreamReader>

void skipUnknownElement(QXmlStreamReader &reader)
{
    // Counted rather than recursive, so a hand-made file nested very deeply
    // cannot exhaust the stack.
    qint64 depth = 1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement() && --depth == 0)
            return;
    }
}

void skipUnknownElement(QXmlStreamReader *reader)
{
    if (reader)
        skipUnknownElement(*reader);
}
