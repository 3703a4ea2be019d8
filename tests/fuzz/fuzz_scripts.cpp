// scripts.xml: whatever reads without an error is written to a text that
// reads back to the same scripts.
#include "FuzzTarget.h"

#include <templates/ScriptsFile.h>
#include <templates/scriptItem.h>

#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QBuffer>
#include <QObject>

namespace {

// Two lists count as the same when they have equal length and, position by position, the six
// compared properties match. Order matters, and no other property is compared.
bool same(const QList<scriptItem *> &a, const QList<scriptItem *> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i]->actionName() != b[i]->actionName() || a[i]->content() != b[i]->content()
            || a[i]->groupName() != b[i]->groupName()
            || a[i]->launchingContext() != b[i]->launchingContext()
            || a[i]->locationContext() != b[i]->locationContext()
            || a[i]->launchingContextFilter() != b[i]->launchingContextFilter())
            return false;
    }
    return true;
}

bool readScripts(const QByteArray &bytes, QList<scriptItem *> &scripts, QObject *owner)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    XmlTargetReader reader(&scripts);
    // The reader is bound to the caller's list, so scripts that are read land there even when the
    // read as a whole fails.
    return readScriptsFile(reader, &buffer, owner);
}

} // namespace

ROVANE_FUZZ_TARGET(scripts)
{
    QObject owner;
    QList<scriptItem *> scripts;
    const bool read = readScripts(input, scripts, &owner);
    // Even after a failed read, every script already in the list must have the owner as its
    // QObject parent, so destroying the owner deletes it.
    for (const scriptItem *script : qAsConst(scripts))
        fuzzCheck(script->parent() == &owner);
    if (!read)
        return;
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    // The writer takes the same list that the reader filled.
    XmlTargetWriter writer(&scripts);
    fuzzCheck(writeScriptsFile(writer, &written));
    written.close();
    // A separate owner keeps the reread scripts apart from the first ones. Each set is deleted
    // when its owner goes out of scope.
    QObject againOwner;
    QList<scriptItem *> again;
    fuzzCheck(readScripts(written.data(), again, &againOwner));
    fuzzCheck(same(again, scripts));
}
