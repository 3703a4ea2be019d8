/*
 * Checks how workspace layouts are kept: Workspace objects with their view items, the XML reader
 * and writer for the workspaces file, and WorkspacesFile, which loads and saves that file on disk.
 * When a file on disk cannot be read, WorkspacesFile leaves it untouched and, on the next save,
 * first keeps its bytes in a ".invalid" copy, moving to ".invalid2", ".invalid3" and so on when a
 * name is taken. describe turns every field of a workspace and its items into text rows, so whole
 * lists compare in one QCOMPARE. Other tests cover the default views, next-view-id bookkeeping,
 * copying one workspace into another with its docks, and showing, sizing and hiding dock widgets
 * in a main window.
 */
#include "LayoutsTests.h"

#include <QSkinnedDockWidget.h>
#include <layouts/Workspace.h>
#include <layouts/WorkspacesFile.h>
#include <layouts/WorkspacesXml.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QBuffer>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every field of a workspace and its items as comparable text.
QStringList describe(const Workspace &w)
{
    // The state is shown as hex so binary bytes, zero bytes included, compare as plain text.
    QStringList d{QStringLiteral("ws %1 '%2' next %3 align %4 state %5")
                      .arg(w.id())
                      .arg(w.name())
                      .arg(w.nextViewId())
                      .arg(w.alignment())
                      .arg(QString::fromLatin1(w.state().toHex()))};
    // Right and bottom follow QRect's rule of left + width - 1, so an empty QRect is shown as
    // "0,0,-1,-1".
    for (const WorkspaceItem *i : w.items()) {
        QStringList map;
        for (auto it = i->statusMap.constBegin(); it != i->statusMap.constEnd(); ++it)
            map << it.key() + QLatin1Char('=') + it.value();
        d << QStringLiteral("item %1 type %2 '%3' rect %4,%5,%6,%7 f%8 v%9 p%10 {%11}")
                 .arg(i->id)
                 .arg(i->type)
                 .arg(i->name)
                 .arg(i->geometry.left())
                 .arg(i->geometry.top())
                 .arg(i->geometry.right())
                 .arg(i->geometry.bottom())
                 .arg(i->floating)
                 .arg(i->visible)
                 .arg(i->pinned)
                 .arg(map.join(QLatin1Char(';')));
    }
    return d;
}

QStringList describe(const QList<Workspace *> &list)
{
    QStringList d;
    for (const Workspace *w : list)
        d << describe(*w);
    return d;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing copy compares equal only
    // to empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A device that refuses every write, as a full disk does.
class FullDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Every write reports -1, so any QIODevice::write on this device fails, as on a full disk;
    // reads fail the same way.
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

class WorkspacesTest : public QObject
{
    Q_OBJECT

private:
    // Both workspaces are parented to the test object. The first gets the default views with id
    // -2, which is then overwritten with 1; the second has no items.
    QList<Workspace *> sampleWorkspaces()
    {
        auto *first = new Workspace(this);
        first->createDefaultViews(-2);
        first->setId(1);
        first->setName(QStringLiteral("Nacht \u00e9quipe <&> \u4efb\u52a1"));
        // The length 10 is given explicitly so the byte array keeps the embedded zero byte and
        // everything after it.
        first->setState(QByteArray("\x00\xff state \x01", 10));
        WorkspaceItem *queue = first->items().at(1);
        queue->geometry = QRect(QPoint(-12, 30), QPoint(411, 529));
        queue->pinned = true;
        queue->statusMap.insert(QStringLiteral("statusFilter"), QStringLiteral("1023"));
        // One status value is itself XML text with a newline and another is empty; the empty one
        // is what produces the "<status></status>" line checked after saving.
        queue->statusMap.insert(QStringLiteral("headers"), QStringLiteral("<RovaneHeaders version=\"8.0\"/>\n"));
        queue->statusMap.insert(QStringLiteral("filtersHidden"), QString());
        first->items().at(3)->visible = false;
        first->items().at(0)->floating = true;

        auto *second = new Workspace(this);
        second->setId(4);
        second->setAlignment(0);
        return {first, second};
    }

private slots:
    // The id given to createDefaultViews picks the layout: -1 gives alignment 0, -2 gives
    // alignment 1, -3 gives floating views; the workspace also takes that id.
    void defaultViews_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("floating");
        QTest::newRow("right submission") << -1 << 0 << false;
        QTest::newRow("left submission") << -2 << 1 << false;
        QTest::newRow("floating views") << -3 << 0 << true;
    }

    void defaultViews()
    {
        QFETCH(int, id);
        QFETCH(int, alignment);
        QFETCH(bool, floating);
        Workspace w;
        QCOMPARE(w.name(), QStringLiteral("Untitled"));
        // A new workspace is named "Untitled" and has alignment 2 before any default views are
        // created.
        QCOMPARE(w.alignment(), 2);
        w.createDefaultViews(id);
        QCOMPARE(w.id(), id);
        QCOMPARE(w.alignment(), alignment);
        // The four default items take ids 0 to 3, so the next free view id is 4.
        QCOMPARE(w.nextViewId(), 4);
        const QStringList names{"Instances view", "Queue view", "Logs view", "Submission panel"};
        const QList<int> types{1, 0, 2, 3};
        QCOMPARE(w.items().size(), 4);
        for (int i = 0; i < 4; ++i) {
            const WorkspaceItem *item = w.items().at(i);
            QCOMPARE(item->id, i);
            QCOMPARE(item->type, types.at(i));
            QCOMPARE(item->name, names.at(i));
            QCOMPARE(item->floating, floating);
            QVERIFY(item->visible && !item->pinned && !item->dock);
            QVERIFY(item->geometry.isNull());
        }
    }

    void fileRoundTrip()
    {
        QList<Workspace *> workspaces = sampleWorkspaces();
        QTemporaryDir dir;
        WorkspacesFile file(dir.filePath(QStringLiteral("Workspaces.xml")));
        // The saved file must begin with the XML declaration, doctype, a root with version 8.0 and
        // the selected id 4, in that order.
        QVERIFY2(file.save(workspaces, 4), qPrintable(file.errorString()));

        const QStringList lines = QString::fromUtf8(readBytes(file.path())).split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 4), (QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                               "<!DOCTYPE Rovane>", "<Rovane version=\"8.0\">",
                                               "    <selectedID>4</selectedID>"}));
        QVERIFY(lines.contains(QStringLiteral("        <status></status>")));

        QList<Workspace *> read;
        // -9 is only a marker to show that load writes the selected id.
        int selected = -9;
        QCOMPARE(file.load(read, &selected, this), WorkspacesFile::Loaded);
        QCOMPARE(selected, 4);
        QCOMPARE(describe(read), describe(workspaces));
        // All ten state bytes must survive, including the zero byte.
        QVERIFY(read.first()->state().size() == 10);
        // Loaded workspaces are parented to the object passed to load.
        QCOMPARE(read.first()->parent(), static_cast<QObject *>(this));
        qDeleteAll(read);
        qDeleteAll(workspaces);
    }

    void readsFixtures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");

        // Rows give the fixture, whether reading succeeds, the error text when it is checked, the
        // selected id expected (-9 when none is written), and the expected describe rows. A
        // version 8.1 file is rejected with a message; a truncated or malformed file fails yet
        // keeps the workspaces read before the break; in the last row the expected item ids run 1
        // to 4 with next id 5, and the three workspace ids are all distinct.
        QTest::newRow("any order, unknown elements, defaults")
            << "workspaces_lenient.xml" << true << QString() << 7
            << QStringList{"ws 4 'Night shift' next 6 align 1 state 00010203",
                           "item 5 type 0 'Queue' rect 0,0,-1,-1 f0 v1 p0 {headers=;select=1;statusFilter=1023}",
                           "item 0 type 3 '' rect 10,20,309,219 f1 v0 p1 {}",
                           "item 2 type 1 '' rect 0,0,-1,-1 f0 v1 p0 {}",
                           "ws 7 'Untitled' next 0 align 0 state "};
        QTest::newRow("version 8.1") << "workspaces_v81.xml" << false
                                     << "Invalid workspace structure file." << -9 << QStringList();
        QTest::newRow("cut off inside the second workspace")
            << "workspaces_truncated.xml" << false << QString() << 2
            << QStringList{"ws 1 'Complete' next 1 align 2 state ",
                           "item 0 type 0 '' rect 0,0,-1,-1 f0 v1 p0 {}",
                           "ws 2 'Cut' next 1 align 2 state ",
                           "item 0 type 0 '' rect 0,0,-1,-1 f0 v1 p0 {}"};
        QTest::newRow("mismatched tags") << "workspaces_malformed.xml" << false << QString() << 1
                                         << QStringList{"ws 1 'Mine' next 0 align 2 state "};
        QTest::newRow("empty file") << "workspaces_empty.xml" << false << QString() << -9
                                    << QStringList();
        QTest::newRow("hand-edited types and ids")
            << "workspaces_badids.xml" << true << QString() << -9
            << QStringList{"ws 2 'Edited by hand' next 5 align 2 state ",
                           "item 1 type 0 'first' rect 0,0,-1,-1 f0 v1 p0 {}",
                           "item 2 type 2 'repeat' rect 0,0,-1,-1 f0 v1 p0 {}",
                           "item 3 type 1 'negative id' rect 0,0,-1,-1 f0 v1 p0 {}",
                           "item 4 type 3 'repeat again' rect 0,0,-1,-1 f0 v1 p0 {}",
                           "ws 1 'Second' next 0 align 2 state ",
                           "ws 3 'Same id' next 0 align 2 state "};
    }

    void readsFixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);

        QFile file(layoutsTestData(fixture));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QList<Workspace *> read;
        // The reader collects workspaces into read, parented to the object passed to
        // readWorkspacesFile.
        XmlTargetReader reader(&read);
        int selectedId = -9;
        QCOMPARE(readWorkspacesFile(reader, &file, &selectedId, this), ok);
        if (!error.isEmpty())
            QCOMPARE(reader.errorString(), error);
        // hasError must be set exactly when readWorkspacesFile returns false.
        QCOMPARE(reader.hasError(), !ok);
        QCOMPARE(selectedId, selected);
        QCOMPARE(describe(read), expected);
        qDeleteAll(read);
    }

    void writerReportsAFailingDevice()
    {
        QList<Workspace *> workspaces = sampleWorkspaces();
        FullDevice device;
        device.open(QIODevice::WriteOnly);
        XmlTargetWriter writer(&workspaces);
        // Writing to the failing device must return false, while the same workspaces written to a
        // QBuffer succeed, so the failure comes from the device alone.
        QVERIFY(!writeWorkspacesFile(writer, &device, 1));

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        XmlTargetWriter good(&workspaces);
        QVERIFY(writeWorkspacesFile(good, &buffer, 1));
        qDeleteAll(workspaces);
    }

    void statusKeysThatAreNoElementNamesAreLeftOut()
    {
        Workspace w;
        w.setId(1);
        w.createDefaultViews(1);
        // "bad key" contains a space and cannot be an XML element name; only "good" is expected to
        // come back after the round trip.
        w.items().first()->statusMap.insert(QStringLiteral("bad key"), QStringLiteral("x"));
        w.items().first()->statusMap.insert(QStringLiteral("good"), QStringLiteral("y"));
        QList<Workspace *> list{&w};
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        XmlTargetWriter writer(&list);
        QVERIFY(writeWorkspacesFile(writer, &buffer, 1));
        // The same buffer is read back, so it must be rewound after writing.
        buffer.seek(0);
        QList<Workspace *> read;
        XmlTargetReader reader(&read);
        QVERIFY(readWorkspacesFile(reader, &buffer));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->items().first()->statusMap.keys(), QStringList{"good"});
        qDeleteAll(read);
    }

    // A file that cannot be read is not replaced unseen: it stays as it is,
    // the user is told, and the next save keeps a copy first.
    void unreadableFileIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Workspaces.xml"));
        const QByteArray original = readBytes(layoutsTestData(QStringLiteral("workspaces_truncated.xml")));
        QVERIFY(writeBytes(path, original));

        WorkspacesFile file(path);
        QList<Workspace *> read;
        int selected = -1;
        // The truncated fixture loads as Unreadable, the file keeps its exact bytes, and no copy
        // exists yet, while the failure message already names both the file and the copy path.
        QCOMPARE(file.load(read, &selected, this), WorkspacesFile::Unreadable);
        QVERIFY(!file.errorString().isEmpty());
        QVERIFY(file.loadFailureMessage().contains(path));
        QCOMPARE(file.keptCopyPath(), path + QStringLiteral(".invalid"));
        QVERIFY(file.loadFailureMessage().contains(file.keptCopyPath()));
        QCOMPARE(readBytes(path), original);
        QVERIFY(!QFileInfo::exists(file.keptCopyPath()));

        // The first save writes the copy at keptCopyPath with the original bytes before replacing
        // the file, and the new file then loads normally.
        QVERIFY2(file.save(read, selected), qPrintable(file.errorString()));
        QCOMPARE(readBytes(file.keptCopyPath()), original);
        QList<Workspace *> again;
        QCOMPARE(file.load(again, &selected, this), WorkspacesFile::Loaded);
        QCOMPARE(describe(again), describe(read));

        // Later saves replace the file without further copies.
        QVERIFY(file.save(again, selected));
        // Exactly two files remain: the workspaces file and its single ".invalid" copy.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        qDeleteAll(read);
        qDeleteAll(again);
    }

    // The console loads and saves through separate objects: the save still
    // keeps the unreadable file first, once.
    void unreadableFileKeptBySeparateSave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Workspaces.xml"));
        const QByteArray original = readBytes(layoutsTestData(QStringLiteral("workspaces_truncated.xml")));
        QVERIFY(writeBytes(path, original));
        QList<Workspace *> read;
        // The load runs on a temporary object, so the copy made by the later save cannot depend on
        // state kept by the loading object.
        QCOMPARE(WorkspacesFile(path).load(read, nullptr, this), WorkspacesFile::Unreadable);

        WorkspacesFile saving(path);
        QVERIFY2(saving.save(read, -1), qPrintable(saving.errorString()));
        QCOMPARE(readBytes(path + QStringLiteral(".invalid")), original);
        // A second save through yet another object must not make another copy, which the count of
        // two files confirms.
        QVERIFY(WorkspacesFile(path).save(read, -1));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        qDeleteAll(read);
    }

    void missingAndUnwritableFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Workspaces.xml"));
        WorkspacesFile missing(path);
        QList<Workspace *> read;
        // A file that does not exist loads as Missing and adds nothing to the list.
        QCOMPARE(missing.load(read, nullptr, this), WorkspacesFile::Missing);
        QVERIFY(read.isEmpty());

        WorkspacesFile nowhere(dir.filePath(QStringLiteral("no/such/folder/Workspaces.xml")));
        QList<Workspace *> workspaces = sampleWorkspaces();
        // Saving into a folder that does not exist fails and sets an error string.
        QVERIFY(!nowhere.save(workspaces, 1));
        QVERIFY(!nowhere.errorString().isEmpty());

        // An unreadable file whose copy cannot be made is left alone.
        QVERIFY(writeBytes(path, "<Rovane version=\"8.1\"/>"));
        WorkspacesFile file(path);
        QCOMPARE(file.load(read, nullptr, this), WorkspacesFile::Unreadable);
        // ".invalid" is taken by a directory and ".invalid2" by a file, so the copy of the 8.1
        // file is expected at ".invalid3" and the save still succeeds.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Workspaces.xml.invalid")));
        QVERIFY(writeBytes(path + QStringLiteral(".invalid2"), "taken"));
        QVERIFY(file.save(workspaces, 1));
        QCOMPARE(readBytes(path + QStringLiteral(".invalid3")), QByteArray("<Rovane version=\"8.1\"/>"));
        qDeleteAll(workspaces);
    }

    void nextViewIdFollowsTheItems()
    {
        Workspace w;
        w.updateNextViewId();
        // With no items the next view id is 0.
        QCOMPARE(w.nextViewId(), 0);
        for (int id : {0, 5, 2})
            w.items().append(new WorkspaceItem(0, id, QString(), QRect(), false, true, false, nullptr));
        w.updateNextViewId();
        // Items with ids 0, 5 and 2 give a next id of 5 + 1 = 6; takeNextViewId returns 6 and
        // moves the counter to 7.
        QCOMPARE(w.takeNextViewId(), 6);
        QCOMPARE(w.nextViewId(), 7);
    }

    void copyDeletesDiscardedDocksOnly()
    {
        QMainWindow window;
        Workspace current(&window);
        current.createDefaultViews(-1);
        QPointer<QSkinnedDockWidget> dock = new QSkinnedDockWidget(QStringLiteral("Queue view"), &window);
        // A dock attached to current's queue item, created on the window and watched through
        // QPointer.
        current.items().at(1)->dock = dock;

        Workspace source;
        source.createDefaultViews(-3);
        source.setName(QStringLiteral("Floating"));
        source.setState(QByteArray("abc"));
        QPointer<QSkinnedDockWidget> sourceDock = new QSkinnedDockWidget(QStringLiteral("Logs"), &window);
        source.items().at(2)->dock = sourceDock;
        source.items().at(2)->statusMap.insert(QStringLiteral("k"), QStringLiteral("v"));

        // copyFrom must delete the docks of current's discarded items, leave the source's dock
        // alive, copy every described field, and leave the copied items without docks.
        current.copyFrom(source);
        QVERIFY(dock.isNull());
        QVERIFY(!sourceDock.isNull());
        QCOMPARE(describe(current), describe(source));
        for (const WorkspaceItem *item : current.items())
            QVERIFY(!item->dock);
    }

    void restoreAndHideViews()
    {
        QMainWindow window;
        // The expected dock sizes below are 200 wide by the window height 601 for the submission
        // panel and 600 by 200 for the others, each bounded by the screen's available size.
        window.resize(803, 601);
        window.setCentralWidget(new QWidget);
        Workspace w(&window);
        w.createDefaultViews(-3); // floating docks keep the size given
        // Each item gets its own hidden floating dock, and item 2 is marked not visible;
        // restoreViews is still expected to show every dock.
        for (WorkspaceItem *item : w.items()) {
            item->dock = new QSkinnedDockWidget(item->name, &window);
            item->dock->setFloating(true);
            item->dock->hide();
        }
        w.items().at(2)->visible = false;
        w.restoreViews(&window);
        for (const WorkspaceItem *item : w.items()) {
            QVERIFY(!item->dock->isHidden());
            // Sized from the window, and no larger than the screen.
            const QSize expected = (item->type == WorkspaceItem::SubmissionPanel ? QSize(200, 601)
                                                                                 : QSize(600, 200))
                                       .boundedTo(window.screen()->availableGeometry().size());
            QCOMPARE(item->dock->size(), expected);
            // Every dock must end up fully inside the screen's available area.
            QVERIFY(window.screen()->availableGeometry().contains(item->dock->geometry()));
        }
        // hideViews hides all docks but keeps all four items.
        w.hideViews();
        for (const WorkspaceItem *item : w.items())
            QVERIFY(item->dock->isHidden());
        QCOMPARE(w.items().size(), 4);
    }
};

// Created without a parent and then reparented, so the caller's parent deletes it.
QObject *createWorkspacesTest(QObject *parent)
{
    auto *test = new WorkspacesTest;
    test->setParent(parent);
    return test;
}

#include "tst_workspaces.moc"
