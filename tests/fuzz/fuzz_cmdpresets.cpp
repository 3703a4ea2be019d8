// A template's command-line presets file: whatever reads is written to a
// file that reads back to the same presets.
#include "FuzzTarget.h"

#include <submission/cmdPresets.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Owns the presets read: the destructor deletes every pointer in the list, so the early return
// below frees them too.
struct Presets
{
    QList<cmdPreset *> list;
    ~Presets() { qDeleteAll(list); }
};

// Order matters: element i is compared only with element i, by name, cmdline and the marshalled
// form of its items.
bool same(const QList<cmdPreset *> &a, const QList<cmdPreset *> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i]->name != b[i]->name || a[i]->cmdline != b[i]->cmdline
            || a[i]->items.Marshall() != b[i]->items.Marshall())
            return false;
    }
    return true;
}
} // namespace

ROVANE_FUZZ_TARGET(cmdpresets)
{
    // The input's file is built with 7 and the copy below with 8, so writing the copy does not
    // overwrite the file just read.
    const QString path = CmdPresetsFile::path(folder().path(), 7);
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzzCheck(file.write(input) == input.size());
    }
    Presets presets;
    QString error;
    // A failed read must explain itself in error; nothing is written then.
    if (!CmdPresetsFile::read(path, presets.list, &error)) {
        fuzzCheck(!error.isEmpty());
        return;
    }
    const QString saved = CmdPresetsFile::path(folder().path(), 8);
    fuzzCheck(CmdPresetsFile::write(saved, presets.list, &error));
    Presets again;
    // The copy is read into a second owner, so both lists are freed on return, whichever check
    // aborts first.
    fuzzCheck(CmdPresetsFile::read(saved, again.list, &error));
    fuzzCheck(same(again.list, presets.list));
}
