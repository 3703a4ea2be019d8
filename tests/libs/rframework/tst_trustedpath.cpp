// Code is run only from files that no one but the user or root can change,
// judged from the file up to the root as a secure shell judges its keys.
#include "TestProfile.h"

#include <rframework/TrustedPath.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owners a row may ask for; Other maps to a uid that is neither the judged user nor root.
enum Owner { User, Root, Other };

// As root the test judges for an unprivileged user and hands the files it
// makes to the owners a row asks for; otherwise it judges for itself and
// can make only files of its own.
const bool AsRoot = ::geteuid() == 0;
// As root the judged uid is a fixed non-root one; otherwise it is the real uid, which then owns
// every file the test makes.
const uid_t JudgedUser = AsRoot ? 65534 : ::getuid();

uid_t uidOf(Owner owner)
{
    // Maps a row's owner to the uid handed to chown or lchown.
    return owner == User ? JudgedUser : owner == Root ? 0 : 65533;
}

// A link's own mode means nothing; its owner does.
bool setUpLink(const QString &path, Owner owner)
{
    // lchown changes the owner of the link itself, not of what it leads to, and a gid of -1 leaves
    // the group as it is. Without root nothing changes and the call counts as done.
    return !AsRoot || ::lchown(QFile::encodeName(path).constData(), uidOf(owner), gid_t(-1)) == 0;
}

bool setUp(const QString &path, int mode, Owner owner)
{
    const QByteArray name = QFile::encodeName(path);
    // Without root chown is skipped and the file keeps the test's uid, which is then the judged
    // user; the mode is set in either case.
    if (AsRoot && ::chown(name.constData(), uidOf(owner), gid_t(-1)) != 0)
        return false;
    return ::chmod(name.constData(), mode_t(mode)) == 0;
}

bool writeFile(const QString &path)
{
    QFile file(path);
    // Writes exactly the 6 bytes "x = 1\n" that the readCode checks expect as content.
    return file.open(QIODevice::WriteOnly) && file.write("x = 1\n") == 6;
}

// A chain of `depth` folders "d" under `base`, made and taken away through
// descriptors: its path is longer than the system takes in one call.
bool makeChain(const QString &base, int depth)
{
    // Each level is made and opened relative to the descriptor of the one above, so no call is
    // given more than the single name "d"; the old descriptor is closed once the next is open.
    int folder = ::open(QFile::encodeName(base).constData(), O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && folder >= 0; ++i) {
        // If mkdirat or openat fails, next is -1, the loop ends and the function returns false.
        const int next = ::mkdirat(folder, "d", 0755) == 0 ? ::openat(folder, "d", O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = next;
    }
    if (folder < 0)
        return false;
    // The file, and another in a folder everyone may write.
    bool made = ::mkdirat(folder, "open", 0777) == 0 && ::fchmodat(folder, "open", 0777, 0) == 0;
    for (const char *name : {"t.py", "open/t.py"}) {
        const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // made stays false once any step fails, but each file that was opened is still closed.
        made = made && file >= 0 && ::write(file, "x = 1\n", 6) == 6;
        if (file >= 0)
            ::close(file);
    }
    ::close(folder);
    return made;
}

void removeChain(const QString &base, int depth)
{
    // Opens the chain top down and keeps every descriptor, because each "d" can only be removed
    // through the descriptor of the folder that holds it.
    QVector<int> folders{::open(QFile::encodeName(base).constData(), O_DIRECTORY | O_CLOEXEC)};
    for (int i = 0; i < depth && folders.last() >= 0; ++i)
        folders.append(::openat(folders.last(), "d", O_DIRECTORY | O_CLOEXEC));
    // Files and the "open" folder go first, from the deepest folder, so the folders above are
    // empty when their turn comes.
    if (folders.last() >= 0) {
        ::unlinkat(folders.last(), "t.py", 0);
        ::unlinkat(folders.last(), "open/t.py", 0);
        ::unlinkat(folders.last(), "open", AT_REMOVEDIR);
    }
    // Bottom up: folders[i] is closed, then its "d" is removed through folders[i - 1]; at i = 0
    // the base is only closed.
    for (int i = folders.size() - 1; i >= 0; --i) {
        if (folders[i] >= 0)
            ::close(folders[i]);
        if (i > 0 && folders[i - 1] >= 0)
            ::unlinkat(folders[i - 1], "d", AT_REMOVEDIR);
    }
}

} // namespace

class tst_TrustedPath : public QObject
{
    Q_OBJECT
private slots:
    void judgedUpToTheRoot_data();
    void judgedUpToTheRoot();
    void linksAndOddFiles();
    void linksOnTheWay_data();
    void linksOnTheWay();
    void deepPath_data();
    void deepPath();
    void cleanupTestCase();

private:
    // The deepest folder of a chain longer than the system takes in one
    // path, made once for the cases that walk it; empty when it cannot be.
    QString deepBottom();

    // 2500 levels add 5000 characters of "/d" to the base path.
    static constexpr int Depth = 2500;
    // Made on the first call to deepBottom and kept even when the chain fails, so a failed attempt
    // is not repeated; m_deepBottom then stays empty.
    std::unique_ptr<QTemporaryDir> m_deep;
    QString m_deepBottom;
};

void tst_TrustedPath::judgedUpToTheRoot_data()
{
    QTest::addColumn<int>("parentMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("folderOwner");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("fileOwner");
    QTest::addColumn<QString>("judged");   // file, folder or a folder still to be made
    // A non-empty faultAt names file, folder or parent; the expected refusal is that path's
    // canonical form, a space and the reason.
    QTest::addColumn<QString>("faultAt");  // empty: trusted
    QTest::addColumn<QString>("reason");

    // Exact suffixes of the refusal text, compared whole.
    const QString others = QStringLiteral("can be changed by other users");
    const QString foreign = QStringLiteral("belongs to another user");
    QTest::newRow("own file in own folders") << 0755 << 0755 << int(User) << 0644 << int(User) << "file" << "" << "";
    QTest::newRow("root's file") << 0755 << 0755 << int(User) << 0644 << int(Root) << "file" << "" << "";
    QTest::newRow("file the group may write") << 0755 << 0755 << int(User) << 0664 << int(User) << "file"
                                              << "file" << others;
    QTest::newRow("file everyone may write") << 0755 << 0755 << int(User) << 0666 << int(User) << "file"
                                             << "file" << others;
    QTest::newRow("another user's file") << 0755 << 0755 << int(User) << 0644 << int(Other) << "file"
                                         << "file" << foreign;
    QTest::newRow("folder the group may write") << 0755 << 0775 << int(User) << 0644 << int(User) << "file"
                                                << "folder" << others;
    QTest::newRow("another user's folder") << 0755 << 0755 << int(Other) << 0644 << int(User) << "file"
                                           << "folder" << foreign;
    // A parent everyone may write, without the sticky bit, faults at the parent even though folder
    // and file are the user's.
    QTest::newRow("parent everyone may write, not sticky")
        << 0777 << 0755 << int(User) << 0644 << int(User) << "file" << "parent" << others;
    // With the sticky bit the same parent is accepted while the folder in it is the judged user's,
    // but faulted when that folder is root's.
    QTest::newRow("sticky parent everyone may write, own folder")
        << 01777 << 0755 << int(User) << 0644 << int(User) << "file" << "" << "";
    QTest::newRow("sticky parent everyone may write, root's folder")
        << 01777 << 0755 << int(Root) << 0644 << int(User) << "file" << "parent" << others;
    // A folder judged itself is faulted for 01777 even though the sticky bit is set.
    QTest::newRow("folder judged: sticky, everyone may write")
        << 0755 << 01777 << int(User) << 0644 << int(User) << "folder" << "folder" << others;
    QTest::newRow("folder judged: own") << 0755 << 0700 << int(User) << 0644 << int(User) << "folder" << "" << "";
    // A path not made yet is judged through the folders that exist, and here the parent faults.
    QTest::newRow("folder to be made under a parent everyone may write")
        << 0777 << 0755 << int(User) << 0644 << int(User) << "new folder" << "parent" << others;
}

void tst_TrustedPath::judgedUpToTheRoot()
{
    QFETCH(int, parentMode);
    QFETCH(int, folderMode);
    QFETCH(int, folderOwner);
    QFETCH(int, fileMode);
    QFETCH(int, fileOwner);
    QFETCH(QString, judged);
    QFETCH(QString, faultAt);
    QFETCH(QString, reason);
    // Only root can chown, so rows giving the folder or file another owner are skipped for other
    // users.
    if (!AsRoot && (folderOwner != User || fileOwner != User))
        QSKIP("only root can make files of other owners");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder is the judged user's, inside the sticky /tmp.
    QVERIFY(setUp(dir.path(), 0700, User));
    const QString parent = dir.filePath(QStringLiteral("parent"));
    const QString folder = parent + QStringLiteral("/templates");
    const QString file = folder + QStringLiteral("/t.py");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(file));
    QVERIFY(setUp(file, fileMode, Owner(fileOwner)));
    QVERIFY(setUp(folder, folderMode, Owner(folderOwner)));
    QVERIFY(setUp(parent, parentMode, User));

    const RFramework::TrustedPath trust(JudgedUser);
    // "new folder" asks about folder + "/not/yet", which does not exist.
    const QString refusal = judged == QLatin1String("file") ? trust.fileRefusal(file)
                            : judged == QLatin1String("folder")
                                ? trust.folderRefusal(folder)
                                : trust.folderRefusal(folder + QStringLiteral("/not/yet"));
    if (faultAt.isEmpty()) {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        return;
    }
    const QString at = faultAt == QLatin1String("file") ? file : faultAt == QLatin1String("folder") ? folder : parent;
    // The canonical form resolves any link in the temporary path, so the expected text matches the
    // path TrustedPath reports.
    QCOMPARE(refusal, QStringLiteral("%1 %2").arg(QFileInfo(at).canonicalFilePath(), reason));
}

// What a link leads to is judged; only a regular file is run.
void tst_TrustedPath::linksAndOddFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setUp(dir.path(), 0700, User));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString own = dir.filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(own));
    // shared is 0777 without the sticky bit; own is 0755 and holds only a link into shared.
    QVERIFY(setUp(shared, 0777, User));
    QVERIFY(setUp(own, 0755, User));
    QVERIFY(writeFile(shared + QStringLiteral("/t.py")));
    QVERIFY(setUp(shared + QStringLiteral("/t.py"), 0644, User));
    QVERIFY(QFile::link(shared + QStringLiteral("/t.py"), own + QStringLiteral("/t.py")));

    const RFramework::TrustedPath trust(JudgedUser);
    const QString canonicalShared = QFileInfo(shared).canonicalFilePath();
    // The fault is named at the folder the link leads to, by its canonical path, not at the link.
    QCOMPARE(trust.fileRefusal(own + QStringLiteral("/t.py")),
             canonicalShared + QStringLiteral(" can be changed by other users"));
    QCOMPARE(trust.fileRefusal(own), QFileInfo(own).canonicalFilePath() + QStringLiteral(" is not a regular file"));
    // A file that does not exist is named by the path as given, since there is nothing to resolve.
    QCOMPARE(trust.fileRefusal(own + QStringLiteral("/gone.py")),
             own + QStringLiteral("/gone.py cannot be found"));
    // readCode reports a file that does not exist as Missing, apart from Refused.
    QCOMPARE(int(trust.readCode(own + QStringLiteral("/gone.py")).outcome),
             int(RFramework::TrustedPath::Code::Missing));
    QCOMPARE(trust.readCode(own).refusal,
             QFileInfo(own).canonicalFilePath() + QStringLiteral(" is not a regular file"));

    // Links that lead to each other end, as the system ends them.
    QVERIFY(QFile::link(own + QStringLiteral("/b.py"), own + QStringLiteral("/a.py")));
    // a.py and b.py lead to each other; the walk gives up as the system would, naming a.py under
    // own's canonical path.
    QVERIFY(QFile::link(own + QStringLiteral("/a.py"), own + QStringLiteral("/b.py")));
    QCOMPARE(trust.fileRefusal(own + QStringLiteral("/a.py")),
             QFileInfo(own).canonicalFilePath() + QStringLiteral("/a.py leads through too many links"));
}

void tst_TrustedPath::linksOnTheWay_data()
{
    QTest::addColumn<int>("holderMode");   // the folder that holds the link
    QTest::addColumn<int>("linkOwner");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("faultAt");  // empty: trusted
    QTest::addColumn<QString>("reason");

    const QString others = QStringLiteral("can be changed by other users");
    const QString foreign = QStringLiteral("belongs to another user");
    QTest::newRow("own link") << 0755 << int(User) << false << "" << "";
    // A relative "../own" is resolved from the folder that holds the link.
    QTest::newRow("own relative link") << 0755 << int(User) << true << "" << "";
    QTest::newRow("root's link") << 0755 << int(Root) << false << "" << "";
    // Another user's link faults at the link itself, whether its target is absolute or relative.
    QTest::newRow("another user's link") << 0755 << int(Other) << false << "link" << foreign;
    QTest::newRow("another user's relative link") << 0755 << int(Other) << true << "link" << foreign;
    QTest::newRow("link in a folder the group may write") << 0775 << int(User) << false << "holder" << others;
    QTest::newRow("relative link in a folder everyone may write")
        << 0777 << int(User) << true << "holder" << others;
    // A sticky folder everyone may write is accepted as holder of the user's own link but faulted
    // as holder of root's link.
    QTest::newRow("own link in a sticky folder everyone may write") << 01777 << int(User) << false << "" << "";
    QTest::newRow("root's link in a sticky folder everyone may write")
        << 01777 << int(Root) << false << "holder" << others;
}

// A link is a name of its own: the link and the folder that holds it are
// judged before what it leads to, so that no one else can turn it to code
// of theirs. What is read is what was judged.
void tst_TrustedPath::linksOnTheWay()
{
    QFETCH(int, holderMode);
    QFETCH(int, linkOwner);
    QFETCH(bool, relative);
    QFETCH(QString, faultAt);
    QFETCH(QString, reason);
    if (!AsRoot && linkOwner != User)
        QSKIP("only root can make links of other owners");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(setUp(dir.path(), 0700, User));
    // The base is canonical, so link and holder paths appear in refusals exactly as built here,
    // with the link not resolved.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QString own = base + QStringLiteral("/own");
    const QString holder = base + QStringLiteral("/holder");
    const QString link = holder + QStringLiteral("/link");
    QVERIFY(QDir().mkpath(own) && QDir().mkpath(holder));
    QVERIFY(writeFile(own + QStringLiteral("/t.py")));
    QVERIFY(setUp(own + QStringLiteral("/t.py"), 0644, User));
    QVERIFY(setUp(own, 0755, User));
    QVERIFY(QFile::link(relative ? QStringLiteral("../own") : own, link));
    QVERIFY(setUpLink(link, Owner(linkOwner)));
    // The holder's mode is set after its link is made and given its owner.
    QVERIFY(setUp(holder, holderMode, User));

    const RFramework::TrustedPath trust(JudgedUser);
    const QString file = link + QStringLiteral("/t.py");
    // readCode, fileRefusal and folderRefusal on the link must agree: all accept, with the content
    // read, or all name the same fault.
    const RFramework::TrustedPath::Code code = trust.readCode(file);
    if (faultAt.isEmpty()) {
        QVERIFY2(trust.fileRefusal(file).isEmpty(), qPrintable(trust.fileRefusal(file)));
        QVERIFY2(trust.folderRefusal(link).isEmpty(), qPrintable(trust.folderRefusal(link)));
        QCOMPARE(int(code.outcome), int(RFramework::TrustedPath::Code::Read));
        QCOMPARE(code.content, QByteArray("x = 1\n"));
        return;
    }
    const QString expected = QStringLiteral("%1 %2").arg(faultAt == QLatin1String("link") ? link : holder, reason);
    QCOMPARE(trust.fileRefusal(file), expected);
    QCOMPARE(trust.folderRefusal(link), expected);
    QCOMPARE(int(code.outcome), int(RFramework::TrustedPath::Code::Refused));
    QCOMPARE(code.refusal, expected);
    QVERIFY(code.content.isEmpty());
}

void tst_TrustedPath::deepPath_data()
{
    QTest::addColumn<QString>("tail");    // after the deepest folder
    QTest::addColumn<QString>("faultAt"); // empty: read
    QTest::addColumn<QString>("reason");
    QTest::newRow("file at the bottom") << "t.py" << "" << "";
    // Up one and down again lands on the same bottom folder.
    QTest::newRow("up and down again") << "../d/./t.py" << "" << "";
    QTest::newRow("missing at the bottom") << "gone.py" << "gone.py" << "cannot be found";
    // The fault is named as bottom + "/gone.py", the whole path with the ".." worked out.
    QTest::newRow("missing after going up") << "../d/gone.py" << "gone.py" << "cannot be found";
    QTest::newRow("open folder at the bottom") << "open/t.py" << "open" << "can be changed by other users";
    // Up two and down two returns to the bottom before entering open, which everyone may write.
    QTest::newRow("up past the bottom") << "../../d/d/open/t.py" << "open" << "can be changed by other users";
}

QString tst_TrustedPath::deepBottom()
{
    if (m_deep)
        return m_deepBottom;
    m_deep = std::make_unique<QTemporaryDir>();
    // The temporary folder is the judged user's and 0700, so it cannot be the fault.
    if (!m_deep->isValid() || !setUp(m_deep->path(), 0700, User))
        return QString();
    const QString base = QFileInfo(m_deep->path()).canonicalFilePath();
    if (!makeChain(base, Depth))
        return QString();
    m_deepBottom = base;
    // This string is used only in messages and comparisons; the chain itself was made through
    // descriptors.
    for (int i = 0; i < Depth; ++i)
        m_deepBottom += QStringLiteral("/d");
    return m_deepBottom;
}

void tst_TrustedPath::cleanupTestCase()
{
    // The chain is emptied through descriptors before the temporary folder is reset and removes
    // what is left.
    if (m_deep)
        removeChain(QFileInfo(m_deep->path()).canonicalFilePath(), Depth);
    m_deep.reset();
}

// Far deeper than a path the system takes at once, the walk still judges
// every name and names the one at fault by its whole path.
void tst_TrustedPath::deepPath()
{
    QFETCH(QString, tail);
    QFETCH(QString, faultAt);
    QFETCH(QString, reason);
    const QString bottom = deepBottom();
    // A chain that could not be made fails every row.
    QVERIFY(!bottom.isEmpty());

    const RFramework::TrustedPath trust(JudgedUser);
    const QString file = bottom + QLatin1Char('/') + tail;
    if (faultAt.isEmpty()) {
        const RFramework::TrustedPath::Code code = trust.readCode(file);
        // Only the last 200 characters are printed, since the path in the refusal runs past 5000.
        QVERIFY2(code.refusal.isEmpty(), qPrintable(code.refusal.right(200)));
        QCOMPARE(code.content, QByteArray("x = 1\n"));
        return;
    }
    // Expected: bottom, "/", the faulty name and the reason, with no ".." left in the path.
    QCOMPARE(trust.fileRefusal(file), QStringLiteral("%1/%2 %3").arg(bottom, faultAt, reason));
}

ROVANE_TEST_MAIN(tst_TrustedPath)
#include "tst_trustedpath.moc"
