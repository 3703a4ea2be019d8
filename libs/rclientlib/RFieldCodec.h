#pragma once

#include <QByteArray>
#include <QList>

// Line codec of the records' text form (see TEXT_FORM.md): one field per
// line, lines joined by "\n". The writer escapes texts so that a value can
// never split a line; the reader decodes straight from the caller's bytes.
namespace RClientLib {

class RFieldWriter
{
public:
    RFieldWriter() = default;

    void writeText(const QByteArray &value);
    void writeInt(qint64 value);
    void writeUInt(quint64 value);
    void writeDouble(double value);
    void writeFloat(float value);
    void writeBool(bool value) { writeRaw(value ? "1" : "0", 1); }

    // The text written so far; the writer is empty afterwards.
    QByteArray take();

private:
    void beginField();
    void writeRaw(const char *data, int size);

    QByteArray m_out;
    bool m_empty = true;
};

class RFieldReader
{
public:
    // Reads the lines of a whole text; the text ends at its first NUL byte.
    explicit RFieldReader(const QByteArray &text);
    // Reads lines already cut at "\n".
    explicit RFieldReader(const QList<QByteArray> &lines);

    // Every reader answers false, and leaves the value alone, when no line
    // is left or the line does not hold a value of that kind.
    bool readText(QByteArray &value);
    // The same for a text that repeats across records (an owner, a project,
    // the name of an attribute): equal values read on one thread share one
    // copy, so a farm's queue holds each such text once, not once a job.
    bool readSharedText(QByteArray &value);
    bool readInt(int &value);
    bool readInt64(qint64 &value);
    bool readUInt64(quint64 &value);
    bool readDouble(double &value);
    bool readFloat(float &value);
    bool readBool(bool &value);
    // A list length: a non-negative int.
    bool readCount(int &value);

    // True when every line was read. A final "\n" leaves an empty line
    // behind, so padded text, even by one newline, is not at its end.
    bool atEnd() const;

private:
    bool nextLine(const char *&data, int &size);

    const QList<QByteArray> *m_lines = nullptr;
    int m_index = 0;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    bool m_done = false; // raw mode: the last line was handed out
};

} // namespace RClientLib
