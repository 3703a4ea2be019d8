#include "RChunk.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RChunk, RCLIENTLIB_RCHUNK_FIELDS)

} // namespace RClientLib
