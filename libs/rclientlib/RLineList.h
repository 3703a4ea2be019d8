#pragma once

#include "RFieldCodec.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// Lists of small all-number records as one line, for texts that travel as a
// single field of a larger record (the node settings): records separated by
// ";", a record's fields by ",", in the order of its field list, each field
// written as in the text form. The empty list is the empty text. A record
// with a text field cannot travel this way: its text could hold a separator.
namespace RClientLib {

template <class R> QByteArray marshallLine(const QVector<R> &records)
{
    QByteArray line;
    for (int i = 0; i < records.size(); ++i) {
        RFieldWriter writer;
        records.at(i).writeFields(writer);
        if (i > 0)
            line.append(';');
        line.append(writer.take().replace('\n', ','));
    }
    return line;
}

// False, with `records` unchanged, when the line is not such a list. The
// text ends at its first NUL byte, as in the text form.
template <class R> bool unmarshallLine(const QByteArray &text, QVector<R> &records)
{
    const int nul = text.indexOf('\0');
    const QByteArray line = nul < 0 ? text : text.left(nul);
    QVector<R> read;
    if (!line.isEmpty()) {
        const QList<QByteArray> items = line.split(';');
        for (const QByteArray &item : items) {
            const QList<QByteArray> fields = item.split(',');
            RFieldReader reader(fields);
            R record;
            if (!record.readFields(reader, true))
                return false;
            read.append(record);
        }
    }
    records.swap(read);
    return true;
}

} // namespace RClientLib
