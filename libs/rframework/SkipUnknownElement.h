#pragma once

class QXmlStreamReader;

// Called right after the reader has read the start tag of an element the
// caller does not handle: consumes everything inside it and returns with the
// reader on that element's end tag. Returns early, silently, when the reader
// reaches its end (end of input or an error).
void skipUnknownElement(QXmlStreamReader &reader);
void skipUnknownElement(QXmlStreamReader *reader);
