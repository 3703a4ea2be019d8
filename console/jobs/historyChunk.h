#pragma once

#include <rclientlib/RHistoryChunk.h>
#include <rframework/CRObject.h>

#include <QObject>

// One chunk history record: how one chunk of a job was rendered once.
// Reference counted; released, never deleted directly.
class historyChunk : public QObject,
                     public RClientLib::RHistoryChunk,
                     public CRRefCountedObject
{
    Q_OBJECT

public:
    explicit historyChunk(int id = 0, QObject *parent = nullptr);
    ~historyChunk() override;
};
