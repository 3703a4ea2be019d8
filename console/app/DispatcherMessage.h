#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One message of the dispatcher as the handlers read it: its code, the raw
// payload up to its first zero byte (received payloads carry one at the
// end) and that payload as UTF-8 text split at every "\n", empty parts
// kept, so an empty payload is one empty field. The split is made the first
// time a field is asked for: job records, the bulk of the traffic, are read
// from the raw payload and never need it.
struct DispatcherMessage
{
    int code = 0;
    QByteArray payload;

    // Takes the frame's array over: a caller that moves it in saves a copy.
    static DispatcherMessage fromFrame(int code, QByteArray framePayload);

    const QStringList &fields() const;
    int count() const { return fields().size(); }
    bool hasFields(int needed) const { return fields().size() >= needed; }
    QString field(int index) const { return fields().value(index); }
    // Decimal numbers; text that is no number reads as 0.
    int intField(int index) const { return field(index).toInt(); }
    long long int64Field(int index) const { return field(index).toLongLong(); }
    unsigned long long uint64Field(int index) const { return field(index).toULongLong(); }
    // The payload split again, this time dropping empty parts.
    QStringList nonEmptyFields() const;
    // Field decoded from standard base64; empty for text that is not base64.
    QByteArray base64Field(int index) const;

private:
    mutable QStringList m_fields;
    mutable bool m_split = false;
};
