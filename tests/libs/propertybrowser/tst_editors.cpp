/*
 * Drives the extended editors directly, outside any browser. It covers the pools chooser's menus
 * against a fixed farm, the ffmpeg presets menu, the yes/no and multiple choice button groups, the
 * file dialog through a modal dialog driver, and the command line chooser callback. Cases watch
 * contentChanged or selectionChanged with a QSignalSpy, so a user action must report exactly once.
 * Menus are filled by emitting aboutToShow instead of being shown on screen.
 */
#include "PropertyTests.h"

#include <ExtVariantEditors.h>

#include <ModalDialogDriver.h>

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pools p1 (members n1, n2) and p2 (n3); instances n1 to n3 and renderA.
class FarmNames : public PoolsChooserSource
{
public:
    // QMap keys come out sorted, so the pools are listed as p1, p2.
    QStringList poolNames() const override { return pools.keys(); }
    QSet<QString> poolMembers(const QString &pool) const override { return pools.value(pool); }
    QStringList instanceNames() const override { return {"n1", "n2", "n3", "renderA"}; }

    // Public so a case can drop a pool between building the menu and triggering an entry.
    QMap<QString, QSet<QString>> pools{{"p1", {"n1", "n2"}}, {"p2", {"n3"}}};
};

QAction *findAction(QMenu *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void openMenu(QMenu *menu)
{
    // Only emits the signal, so the editor fills the menu without any popup appearing.
    emit menu->aboutToShow();
}

} // namespace

void EditorsTest::poolsChooser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("entryChecked");
    QTest::addColumn<QString>("result");

    // Results are sorted and deduplicated, with empty names dropped: "b,a,,b" plus p1 gives
    // "a,b,p1". entryChecked says whether the entry is already ticked for the starting text.
    QTest::newRow("check a pool") << "b,a,,b" << "Pools" << "p1" << false << "a,b,p1";
    QTest::newRow("uncheck a pool") << "p2,p1" << "Pools" << "p1" << true << "p2";
    // Names are not trimmed: " b" keeps its blank and sorts before "a".
    QTest::newRow("blanks belong to names") << "a, b" << "Pools" << "p1" << false << " b,a,p1";
    // Matching is case sensitive, so "rendera" does not tick "renderA".
    QTest::newRow("other case is another name") << "rendera" << "Instances" << "renderA" << false
                                                << "renderA,rendera";
    // Adding p1's instances brings in n1 and n2. Subtracting them from "n2,n3,n1" leaves n3.
    QTest::newRow("add pool instances") << "x" << "Add Pool Instances" << "p1" << false << "n1,n2,x";
    QTest::newRow("subtract pool instances") << "n2,n3,n1" << "Subtract Pool Instances" << "p1"
                                             << false << "n3";
    // An empty menu column means the entry sits in the top menu. "Entire Farm" clears the text.
    QTest::newRow("entire farm") << "p1,n3" << "" << "Entire Farm" << false << "";
}

void EditorsTest::poolsChooser()
{
    QFETCH(QString, text);
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(bool, entryChecked);
    QFETCH(QString, result);

    FarmNames farm;
    ExtVariantEditorPoolsChooser editor;
    editor.setSource(&farm);
    editor.lineEdit()->setText(text);
    QSignalSpy reported(&editor, &ExtVariantEditorLineBase::contentChanged);
    QMenu *top = editor.button()->menu();
    openMenu(top);

    QStringList titles;
    for (QAction *action : top->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(titles, (QStringList{"-", "Entire Farm", "Pools", "Add Pool Instances",
                                  "Subtract Pool Instances", "Instances"}));
    // The Instances submenu lists all four instance names of the farm.
    QCOMPARE(editor.instancesMenu()->actions().size(), 4);

    QMenu *sub = menu.isEmpty() ? top : findAction(top, menu)->menu();
    QAction *action = findAction(sub, entry);
    QVERIFY(action);
    QCOMPARE(action->isChecked(), entryChecked);
    action->trigger();

    QCOMPARE(editor.lineEdit()->text(), result);
    // One trigger gives one report, carrying the new text.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.first().first().value<QVariant>(), QVariant(result));
}

void EditorsTest::poolGoneMeanwhile()
{
    FarmNames farm;
    ExtVariantEditorPoolsChooser editor;
    editor.setSource(&farm);
    editor.lineEdit()->setText(QStringLiteral("b,a"));
    openMenu(editor.button()->menu());
    // The pool vanishes after the menu was built. Its stale entry adds no members, yet the text is
    // still sorted from "b,a" to "a,b".
    farm.pools.remove(QStringLiteral("p1"));
    findAction(editor.addPoolInstancesMenu(), QStringLiteral("p1"))->trigger();
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("a,b"));

    // Without a source the menu still offers the whole farm.
    ExtVariantEditorPoolsChooser lonely;
    openMenu(lonely.button()->menu());
    QVERIFY(lonely.poolsMenu()->actions().isEmpty());
    QVERIFY(findAction(lonely.button()->menu(), QStringLiteral("Entire Farm")));
}

void EditorsTest::ffmpegMenu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("result");

    QTest::newRow("appended") << "-r 25" << "H264 Video" << "-r 25 -vcodec h264";
    // A preset is appended after a blank, so on an empty text the result starts with a blank. A
    // heading adds only the blank.
    QTest::newRow("on an empty text") << "" << "Divx" << " -vcodec msmpeg4v2";
    QTest::newRow("a heading adds a blank") << "x" << "Output codec" << "x ";
    QTest::newRow("movie size") << "" << "Movie size" << " -s 1920x1080";
}

void EditorsTest::ffmpegMenu()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    QFETCH(QString, result);

    ExtVariantEditorFFMpegOutChooser editor;
    editor.lineEdit()->setText(text);
    QSignalSpy reported(&editor, &ExtVariantEditorLineBase::contentChanged);
    openMenu(editor.presetsMenu());
    // Opened twice, and the list below must still hold each entry once.
    openMenu(editor.presetsMenu());
    QStringList shown;
    for (QAction *action : editor.presetsMenu()->actions())
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(shown, (QStringList{"Output codec", "-", "Divx", "Mpeg 2 Video", "XVid Video", "H264 Video",
                                 "-", "Features", "-", "Bit rate", "Movie size"}));
    QVERIFY(editor.button()->text().isEmpty());
    // The button carries no text and is capped at a width of 30.
    QVERIFY(editor.button()->maximumWidth() <= 30);

    findAction(editor.presetsMenu(), entry)->trigger();
    QCOMPARE(editor.lineEdit()->text(), result);
    QCOMPARE(reported.count(), 1);
}

void EditorsTest::choiceEditors()
{
    ExtVariantEditorYesNo yesNo;
    QSignalSpy selected(&yesNo, &ExtVariantEditorChoiceBase::selectionChanged);
    QCOMPARE(yesNo.yesButton()->text(), QStringLiteral("Yes"));
    QCOMPARE(yesNo.noButton()->text(), QStringLiteral("No"));
    // Pairs of id and the button that must end up checked: 0 picks No, and any other id, even 2 or
    // -1, picks Yes.
    const QList<QPair<int, QRadioButton *>> cases{
        {0, yesNo.noButton()}, {1, yesNo.yesButton()}, {2, yesNo.yesButton()}, {-1, yesNo.yesButton()}};
    for (const auto &c : cases) {
        yesNo.selectById(c.first);
        QVERIFY2(c.second->isChecked(), qPrintable(QString::number(c.first)));
    }
    // selectById from code reports nothing; only the click below does, with No's id 0.
    QCOMPARE(selected.count(), 0);
    yesNo.noButton()->click();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<QVariant>(), QVariant(0));
}

void EditorsTest::multiChoiceNames_data()
{
    QTest::addColumn<int>("checked");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("expected");

    // The checked index survives new names while in range, is dropped when the new list is too
    // short, and stays unset if nothing was checked.
    QTest::newRow("index kept") << 1 << QStringList{"x", "y", "z"} << 1;
    QTest::newRow("list too short") << 2 << QStringList{"x"} << -1;
    QTest::newRow("nothing checked before") << -1 << QStringList{"x", "y"} << -1;
}

void EditorsTest::multiChoiceNames()
{
    QFETCH(int, checked);
    QFETCH(QStringList, names);
    QFETCH(int, expected);

    ExtVariantEditorMultiChoice editor;
    editor.setEntryNames({"a", "b", "c"});
    if (checked >= 0)
        editor.selectById(checked);
    editor.setEntryNames(names);
    QCOMPARE(editor.buttonGroup()->buttons().size(), names.size());
    QCOMPARE(editor.buttonGroup()->checkedId(), expected);
    QCOMPARE(editor.buttonGroup()->buttons().first()->text(), names.first());

    // Beyond the last entry the first one shows; a click reports its index.
    editor.selectById(99);
    // An id past the end checks the first button, id 0.
    QCOMPARE(editor.buttonGroup()->checkedId(), 0);
    QSignalSpy selected(&editor, &ExtVariantEditorChoiceBase::selectionChanged);
    editor.buttonGroup()->buttons().last()->click();
    // The last button reports its index, for example 2 for three names.
    QCOMPARE(selected.first().first().value<QVariant>(), QVariant(names.size() - 1));

    ExtVariantEditorMultiChoice empty;
    empty.selectById(0);
    // With no names there is no button, so nothing gets checked.
    QCOMPARE(empty.buttonGroup()->checkedId(), -1);
}

void EditorsTest::fileDialog_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("pathKey");
    QTest::addColumn<QString>("title");

    QTest::newRow("open a file") << false << false << "K" << "Choose a file";
    QTest::newRow("save a file") << false << true << "K" << "Choose a file";
    // Folder mode wins over save mode for the dialog's title.
    QTest::newRow("folder wins over save") << true << true << "K" << "Choose a directory";
    QTest::newRow("no path key") << false << false << "" << "Choose a file";
}

void EditorsTest::fileDialog()
{
    QFETCH(bool, folder);
    QFETCH(bool, save);
    QFETCH(QString, pathKey);
    QFETCH(QString, title);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("renders")));
    const QString file = dir.filePath(QStringLiteral("renders/shot.exr"));
    QFile touch(file);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();
    // Clears key K first, so a directory stored by an earlier run cannot affect the dialog or the
    // final check.
    QSettings().remove(QStringLiteral("K"));

    ExtVariantEditorFileEdit editor;
    editor.setFolder(folder);
    editor.setSave(save);
    editor.setPathKey(pathKey);
    editor.setFilter(QStringLiteral("Images (*.exr)"));
    editor.show();
    QSignalSpy reported(&editor, &ExtVariantEditorLineBase::contentChanged);

    // Cancelled first: nothing changes.
    // A new file for saving: an existing one would be asked about first.
    const QString chosen = folder ? dir.filePath(QStringLiteral("renders"))
                           : save ? dir.filePath(QStringLiteral("renders/new.exr"))
                                  : file;
    ModalDialogDriver driver;
    // The driver queues two actions: press Cancel in the first dialog, then type the chosen path
    // into the next one. One action remains after the first click.
    driver.pressButton(QStringLiteral("Cancel")).typeText(chosen);
    editor.button()->click();
    QCOMPARE(driver.pendingActions(), 1);
    QCOMPARE(reported.count(), 0);
    // A cancelled dialog leaves the text empty and reports nothing.
    QVERIFY(editor.lineEdit()->text().isEmpty());

    editor.button()->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    // Only the start of the title is compared.
    QVERIFY(driver.seenDialogs().value(0).startsWith(title));

    QCOMPARE(editor.lineEdit()->text(), QDir::toNativeSeparators(chosen));
    // The cursor is put at position 0, so a long path shows its beginning.
    QCOMPARE(editor.lineEdit()->cursorPosition(), 0);
    QCOMPARE(reported.count(), 1);
    const QVariant stored = QSettings().value(QStringLiteral("K"));
    // Without a key nothing is stored. With one, every row stores the renders folder, as a chosen
    // file's folder or as the chosen folder itself.
    if (pathKey.isEmpty())
        QVERIFY(!stored.isValid());
    else
        QCOMPARE(QDir(stored.toString()), QDir(dir.filePath(QStringLiteral("renders"))));
}

void EditorsTest::commandLineChooser()
{
    ExtVariantEditorParamBuilder editor;
    // Without a chooser the "..." button stays disabled.
    QVERIFY(!editor.button()->isEnabled());
    QCOMPARE(editor.button()->text(), QStringLiteral("..."));
    editor.setTemplateId(12);
    editor.lineEdit()->setText(QStringLiteral("-old"));
    QSignalSpy reported(&editor, &ExtVariantEditorLineBase::contentChanged);

    int askedFor = 0;
    bool accept = false;
    // The callback records the template id, empties the command line and returns accept. While
    // accept is false the text must stay "-old".
    editor.setCommandLineChooser([&](int templateId, QWidget *, QString *commandLine) {
        askedFor = templateId;
        *commandLine = QString();
        return accept;
    });
    // Setting a chooser enables the button.
    QVERIFY(editor.button()->isEnabled());
    editor.button()->click();
    QCOMPARE(askedFor, 12);
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("-old"));
    QCOMPARE(reported.count(), 0);

    // Accepted with no preset: the text empties.
    accept = true;
    editor.button()->click();
    QCOMPARE(editor.lineEdit()->text(), QString());
    QCOMPARE(reported.count(), 1);

    // Typing reports each edit.
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("-v"));
    // The two typed characters add two reports to the earlier one, making 3.
    QCOMPARE(reported.count(), 3);
}
