#include "LeftLogins.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace RService {

namespace {
const QStringList LoginFileNames{QStringLiteral("login"), QStringLiteral("password")};
// The kernel keeps this much of a program's file name as its process name.
constexpr int ProcessNameBytes = 15;

// An entry of this user's with exactly these type and permission bits, not
// followed if it is a link.
bool isOwnEntry(const QString &path, mode_t type, mode_t permissions)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return (status.st_mode & S_IFMT) == type && (status.st_mode & 07777) == permissions
           && status.st_uid == ::getuid();
}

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

// The one login file the folder holds; empty when it holds anything else.
QString loginFileIn(const QString &folder)
{
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                       | QDir::System);
    if (entries.size() != 1 || !LoginFileNames.contains(entries.first()))
        return QString();
    const QString file = QDir(folder).filePath(entries.first());
    return isOwnEntry(file, S_IFREG, S_IRUSR | S_IWUSR) ? file : QString();
}
} // namespace

QStringList sweepLeftLoginFolders(const QString &temporaryFolder, const QString &applicationName,
                                  const QString &programName)
{
    // QTemporaryDir's names: the application name, a dash, six letters or
    // digits.
    const QRegularExpression shape(QStringLiteral("^%1-[A-Za-z0-9]{6}$")
                                       .arg(QRegularExpression::escape(applicationName)));
    const QDir temporary(temporaryFolder);
    QStringList left;
    for (const QString &name : temporary.entryList({applicationName + QStringLiteral("-*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString folder = temporary.filePath(name);
        if (shape.match(name).hasMatch() && isOwnEntry(folder, S_IFDIR, S_IRWXU) && !loginFileIn(folder).isEmpty())
            left << folder;
    }
    // Listed before the processes are looked at: a console that starts after
    // the look makes no folder of this list.
    if (left.isEmpty() || anotherProcessRuns(programName))
        return {};
    QStringList removed;
    for (const QString &folder : left) {
        const QString file = loginFileIn(folder);
        if (!file.isEmpty() && QFile::remove(file) && QDir().rmdir(folder))
            removed << folder;
    }
    return removed;
}

} // namespace RService
