#pragma once

#include <QByteArray>

#include <cstdlib>

// A fuzz target is a function of one input. Under libFuzzer each target is
// its own executable; the replay driver (every build) holds them all and runs
// each over its corpus, so an input that once broke a reader stays a test.
//
//     ROVANE_FUZZ_TARGET(records)
//     {
//         ... read `input`; fuzzCheck(...) what must hold ...
//     }
namespace Fuzz {

using Function = void (*)(const QByteArray &input);

struct Registration
{
    Registration(const char *name, Function function);
};

// Fails loudly (abort), which libFuzzer records as a crash and the replay
// as a failed test.
[[noreturn]] void fail(const char *what, const char *file, int line);

} // namespace Fuzz

#define fuzzCheck(condition)                                                                       \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::Fuzz::fail(#condition, __FILE__, __LINE__);                                          \
    } while (false)

#define ROVANE_FUZZ_TARGET(name)                                                                   \
    static void fuzzTarget_##name(const QByteArray &input);                                        \
    static const ::Fuzz::Registration fuzzRegistration_##name(#name, fuzzTarget_##name);           \
    static void fuzzTarget_##name(const QByteArray &input)
