#pragma once

#include "RRecord.h"

namespace RClientLib {

// Holds a text handed back by a call, such as the error of a template parse.
#define RCLIENTLIB_RSTRINGREF_FIELDS(F) F(Text, String, string, {})

class RStringRef
{
    RCLIENTLIB_RECORD(RStringRef, RCLIENTLIB_RSTRINGREF_FIELDS)
};

} // namespace RClientLib
