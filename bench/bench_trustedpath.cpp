// The trusted-path walk on a deep path: a file of code 12,000 folders down
// judged and read, against the same at 3,000 folders in the same run. The
// walk costs the length of its path, so four times the depth takes about
// four times as long.

#include "BenchReport.h"

#include <rframework/TrustedPath.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const FolderName = "d";
const char *const FileName = "t.py";

// Makes `depth` nested folders under `base` and a file at the bottom,
// through descriptors: the path is longer than the system takes at once.
bool makeChain(const QString &base, int depth)
{
    int folder = ::open(QFile::encodeName(base).constData(), O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && folder >= 0; ++i) {
        const bool made = ::mkdirat(folder, FolderName, 0700) == 0;
        const int next = made ? ::openat(folder, FolderName, O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = next;
    }
    if (folder < 0)
        return false;
    const int file = ::openat(folder, FileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool written = file >= 0 && ::write(file, "x = 1\n", 6) == 6;
    if (file >= 0)
        ::close(file);
    ::close(folder);
    return written;
}

// Takes the chain away from the bottom up, again through descriptors.
void removeChain(const QString &base, int depth)
{
    QVector<int> folders;
    folders.append(::open(QFile::encodeName(base).constData(), O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth && folders.last() >= 0; ++i)
        folders.append(::openat(folders.last(), FolderName, O_DIRECTORY | O_CLOEXEC));
    if (folders.last() >= 0)
        ::unlinkat(folders.last(), FileName, 0);
    for (int i = folders.size() - 1; i >= 0; --i) {
        if (folders[i] < 0)
            continue;
        if (i > 0 && folders[i - 1] >= 0) {
            ::close(folders[i]);
            ::unlinkat(folders[i - 1], FolderName, AT_REMOVEDIR);
        } else {
            ::close(folders[i]);
        }
    }
}

QString chainPath(const QString &base, int depth)
{
    QString path = base;
    path.reserve(base.size() + depth * 2 + 8);
    for (int i = 0; i < depth; ++i)
        path += QLatin1Char('/') + QLatin1String(FolderName);
    return path + QLatin1Char('/') + QLatin1String(FileName);
}

// The best of `repeats` reads of the file at the bottom; -1 when it is not
// read (the walk refused it).
double timeRead(const QString &path, int repeats)
{
    const RFramework::TrustedPath trust;
    double best = -1;
    for (int i = 0; i < repeats; ++i) {
        const double start = benchNow();
        const RFramework::TrustedPath::Code code = trust.readCode(path);
        const double seconds = benchNow() - start;
        if (code.outcome != RFramework::TrustedPath::Code::Read)
            return -1;
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchReport report(QStringLiteral("trustedpath"), argc, argv);
    const int shallow = report.isSmall() ? 750 : 3000;
    const int deep = shallow * 4;
    const int repeats = report.repeats(5);

    QTemporaryDir dir;
    if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 0700) != 0) {
        report.note(QStringLiteral("no temporary folder"));
        return 1;
    }
    const QString base = QDir(dir.path()).canonicalPath();
    const QString shallowBase = base + QStringLiteral("/shallow");
    const QString deepBase = base + QStringLiteral("/deep");
    QDir().mkpath(shallowBase);
    QDir().mkpath(deepBase);
    if (!makeChain(shallowBase, shallow) || !makeChain(deepBase, deep)) {
        report.note(QStringLiteral("the folders could not be made"));
        removeChain(shallowBase, shallow);
        removeChain(deepBase, deep);
        return 1;
    }

    const double shallowSeconds = timeRead(chainPath(shallowBase, shallow), repeats);
    const double deepSeconds = timeRead(chainPath(deepBase, deep), repeats);
    removeChain(shallowBase, shallow);
    removeChain(deepBase, deep);
    if (shallowSeconds <= 0 || deepSeconds < 0) {
        report.note(QStringLiteral("a file at the bottom was not read"));
        return 1;
    }
    report.figure(QStringLiteral("%1 folders down").arg(shallow), shallowSeconds * 1000, QStringLiteral("ms"));
    report.figure(QStringLiteral("%1 folders down").arg(deep), deepSeconds * 1000, QStringLiteral("ms"));
    // Linear is 4x; 5x leaves room for a busy machine, far below the 16x of
    // a walk that joins the path anew at every name.
    report.atMost(QStringLiteral("deep / shallow"), deepSeconds / shallowSeconds, 5.0, QStringLiteral("x"));
    return report.finish();
}
