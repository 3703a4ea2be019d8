#pragma once

#include <QObject>

// One run of consecutive file numbers of a frames check with one outcome.
class framesCheckPacket : public QObject
{
    Q_OBJECT
public:
    enum Status { Good = 0, Missing = 1, SizeError = 2 };

    explicit framesCheckPacket(QObject *parent = nullptr) : QObject(parent) {}

    int first = 0;
    int last = 0;
    int status = Good;
    int count = 0;
    // Running average size in bytes of the run's files; 0 for a missing run.
    quint64 averageSize = 0;
};
