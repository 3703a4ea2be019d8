#pragma once

#include "RRecord.h"

namespace RClientLib {

// A named distribution list of the dispatcher; the content holds the e-mail
// addresses separated by ";".
#define RCLIENTLIB_RMAILLIST_FIELDS(F)                                                             \
    F(Int, Id, id, 0)                                                                             \
    F(Text, Name, name, {})                                                                       \
    F(Text, Content, content, {})

class RMailList
{
    RCLIENTLIB_RECORD(RMailList, RCLIENTLIB_RMAILLIST_FIELDS)
};

} // namespace RClientLib
