// Replays corpora through the fuzz targets: every file named on the command
// line, or every file of a named folder, goes once through the target.
//
//     fuzz_replay TARGET PATH...
#include "FuzzRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

QStringList inputFiles(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return {path};
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    Fuzz::prepareEnvironment();
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2 || !Fuzz::targets().contains(args.first())) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\ntargets: %s\n",
                     qPrintable(QStringList(Fuzz::targets().keys()).join(QLatin1Char(' '))));
        return 2;
    }
    const Fuzz::Function target = Fuzz::targets().value(args.first());
    int count = 0;
    for (const QString &path : args.mid(1)) {
        const QStringList files = inputFiles(path);
        if (files.isEmpty()) {
            std::fprintf(stderr, "no inputs in %s\n", qPrintable(path));
            return 1;
        }
        for (const QString &name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            // Named before running, so a crash shows which input did it.
            std::fprintf(stderr, "%s\n", qPrintable(name));
            target(file.readAll());
            ++count;
        }
    }
    std::printf("%s: %d inputs replayed\n", qPrintable(args.first()), count);
    return 0;
}
