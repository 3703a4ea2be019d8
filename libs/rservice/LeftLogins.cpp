#include "LeftLogins.h"

#include <rframework/FileDescriptor.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace RService {

namespace {
const QStringList LoginFileNames{QStringLiteral("login"), QStringLiteral("password")};
// The kernel keeps this much of a program's file name as its process name.
constexpr int ProcessNameBytes = 15;

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

// The real user id a /proc/<pid>/status gives.
bool isOwnProcess(const QString &pid)
{
    const QList<QByteArray> lines = readProcFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            bool ok = false;
            const uint uid = ids.value(0).toUInt(&ok);
            return ok && uid == ::getuid();
        }
    }
    return false;
}

bool anotherProcessRuns(const QString &programName)
{
    const QByteArray name = QFile::encodeName(programName).left(ProcessNameBytes);
    const QString self = QString::number(::getpid());
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || !number.match(pid).hasMatch())
            continue;
        if (readProcFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == name && isOwnProcess(pid))
            return true;
    }
    return false;
}

using RFramework::FileDescriptor;

bool isOwn(const struct stat &status, mode_t type, mode_t permissions)
{
    return (status.st_mode & S_IFMT) == type && (status.st_mode & 07777) == permissions
           && status.st_uid == ::getuid();
}

// The names a folder held open holds, read through its descriptor; nothing
// when it cannot be read.
std::optional<QStringList> entriesOf(int folder)
{
    const int copy = ::dup(folder);
    if (copy < 0)
        return std::nullopt;
    DIR *listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return std::nullopt;
    }
    // The copy shares the reading position with the descriptor held.
    ::rewinddir(listing);
    QStringList names;
    while (const struct dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(listing);
    return names;
}

// A folder judged left by a console, held open: another user who renames
// it and puts something else under its name in a temporary folder others
// may write changes nothing of what is removed through it.
struct LeftFolder
{
    QString name;
    FileDescriptor folder;
    struct stat status {};
};

// The folder `name` of the temporary folder, held open, when it is a folder
// of this user's (0700) and not a link; else nothing.
std::optional<LeftFolder> openLeftFolder(int temporary, const QString &name)
{
    LeftFolder left;
    left.name = name;
    left.folder = FileDescriptor(::openat(temporary, QFile::encodeName(name).constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!left.folder.isValid() || ::fstat(left.folder.get(), &left.status) != 0
        || !isOwn(left.status, S_IFDIR, S_IRWXU))
        return std::nullopt;
    return left;
}

// The one login file the held folder holds; empty when it holds anything
// else.
QByteArray loginFileIn(const LeftFolder &left)
{
    const std::optional<QStringList> entries = entriesOf(left.folder.get());
    if (!entries || entries->size() != 1 || !LoginFileNames.contains(entries->first()))
        return QByteArray();
    const QByteArray file = QFile::encodeName(entries->first());
    struct stat status {};
    if (::fstatat(left.folder.get(), file.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !isOwn(status, S_IFREG, S_IRUSR | S_IWUSR))
        return QByteArray();
    return file;
}

// Removes the held folder's login file, then the folder under its name
// when the name still leads to it.
bool removeLeftFolder(int temporary, const LeftFolder &left)
{
    const QByteArray file = loginFileIn(left);
    if (file.isEmpty() || ::unlinkat(left.folder.get(), file.constData(), 0) != 0)
        return false;
    const QByteArray name = QFile::encodeName(left.name);
    struct stat now {};
    if (::fstatat(temporary, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
        || now.st_dev != left.status.st_dev || now.st_ino != left.status.st_ino)
        return false;
    return ::unlinkat(temporary, name.constData(), AT_REMOVEDIR) == 0;
}
} // namespace

QStringList sweepLeftLoginFolders(const QString &temporaryFolder, const QString &applicationName,
                                  const QString &programName)
{
    return sweepLeftLoginFolders(temporaryFolder, applicationName,
                                 [&programName]() { return anotherProcessRuns(programName); });
}

QStringList sweepLeftLoginFolders(const QString &temporaryFolder, const QString &applicationName,
                                  const std::function<bool()> &anotherConsoleRuns)
{
    // QTemporaryDir's names: the application name, a dash, six letters or
    // digits.
    const QRegularExpression shape(QStringLiteral("^%1-[A-Za-z0-9]{6}$")
                                       .arg(QRegularExpression::escape(applicationName)));
    const FileDescriptor temporary(::open(QFile::encodeName(temporaryFolder).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!temporary.isValid())
        return {};
    std::vector<LeftFolder> left;
    for (const QString &name : entriesOf(temporary.get()).value_or(QStringList())) {
        if (!shape.match(name).hasMatch())
            continue;
        std::optional<LeftFolder> folder = openLeftFolder(temporary.get(), name);
        if (folder && !loginFileIn(*folder).isEmpty())
            left.push_back(std::move(*folder));
    }
    // Listed before the processes are looked at: a console that starts after
    // the look makes no folder of this list.
    if (left.empty() || anotherConsoleRuns())
        return {};
    QStringList removed;
    const QDir shown(temporaryFolder);
    for (const LeftFolder &folder : left) {
        if (removeLeftFolder(temporary.get(), folder))
            removed << shown.filePath(folder.name);
    }
    return removed;
}

} // namespace RService
