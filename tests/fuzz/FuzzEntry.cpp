// libFuzzer's entry points for an executable that holds one target.
#include "FuzzRegistry.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::prepareEnvironment();
    // Lives for the whole run; never destroyed, as the process just ends.
    static QCoreApplication *application = new QCoreApplication(*argc, *argv);
    Q_UNUSED(application)
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(16) << 20)
        return 0;
    // A copy, so the input ends in a NUL byte as every received payload does.
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    Fuzz::targets().first()(input);
    return 0;
}
