#pragma once

#include <rclientlib/RDrive.h>
#include <rclientlib/RStringRef.h>

// Every record type checked by the table-driven round trip and refusal
// tests: add one line per type (and its include above).
#define RCLIENTLIB_TEST_RECORDS(X)                                                                 \
    X(RStringRef)                                                                                 \
    X(RDrive)
