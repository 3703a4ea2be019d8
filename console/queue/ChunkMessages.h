#pragma once

#include <QByteArray>

// The dispatcher's chunk and chunk-history messages as they concern a
// job's chunks window: 1036 to 1040 and 1007 to 1009. The console's message
// handler hands them here; the acknowledgements (829, 806) go out through
// the console.
class ChunkMessages
{
public:
    // False when the code is none of those above.
    static bool handle(int code, const QByteArray &payload);
};
