/*
 * The constructor sets only the record's id.
 */
#include "historyChunk.h"

historyChunk::historyChunk(int id, QObject *parent) : QObject(parent)
{
    setId(id);
}

historyChunk::~historyChunk() = default;
