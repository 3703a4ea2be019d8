/*
 * Tests for SkinStore, which loads the built-in and user skins of a skins folder, chooses the
 * current one, applies its style sheet and saves user skins. The file also tests how each built-in
 * skin renders under QRovaneStyle: tabs, list rows, the splash, bar extension buttons, file dialog
 * buttons, check boxes, selected rows, focus marks and header titles. init gives each test a fresh
 * temporary user folder with an empty skins folder and a QObject that owns loaded skins. cleanup
 * removes both and clears the application style sheet, so one test's skin cannot carry over.
 * Rendering tests grab widgets as images and check Legibility::contrast against Legibility's
 * minimums.
 */
#include "RovaneStyleScope.h"
#include "WidgetTests.h"

#include <OneLineItemDelegate.h>
#include <QSkinnedDialog.h>
#include <QSkinnedDockWidget.h>
#include <QRovaneStyle.h>
#include <SkinStore.h>
#include <StartupSplash.h>
#include <WidgetsEnvironment.h>
#include <skin.h>

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QRadioButton>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHash>
#include <QStyleOptionButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <Legibility.h>
#include <TestProfile.h>
#include <memory>

namespace {

// Recreated for every test by init. Resetting it in cleanup removes the folder and everything
// written in it.
std::unique_ptr<QTemporaryDir> userFolder;
// Parent of every skin loaded or made in a test. Deleting it in cleanup frees them all.
QObject *owner = nullptr;

QString skinsFolder()
{
    return SkinStore::skinsFolder(userFolder->path());
}

// A failing QVERIFY returns from this helper only. The failure is still recorded, but the calling
// test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An empty array when the file cannot be opened, so a missing file differs from any expected
// content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Skin names in list order, for comparing against expected lists.
QStringList names(const QList<skin *> &skins)
{
    QStringList list;
    for (const skin *entry : skins)
        list.append(entry->name);
    return list;
}

// Hidden files count, so a skin named ".night" shows up. Folders do not. Sorting makes comparisons
// independent of directory order.
QStringList filesIn(const QString &folder)
{
    QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// The built-ins in the order loadSkins returns them, before any user skin. Index 0 is the skin
// chosen when no name matches.
const QStringList builtInNames{"Flat dark", "Silver", "Dark", "White", "Rovane 6"};

QtMessageHandler previousHandler = nullptr;
QStringList styleWarnings;

// Keeps every message that mentions a style sheet, and still passes all messages to the previous
// handler so test output is unchanged.
void collectStyleWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("style sheet"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
        styleWarnings.append(message);
    previousHandler(type, context, message);
}

} // namespace

void SkinsTest::init()
{
    // A new empty skins folder for each test, so no user skin from an earlier test is loaded.
    userFolder.reset(new QTemporaryDir);
    QVERIFY(QDir().mkpath(skinsFolder()));
    owner = new QObject;
}

void SkinsTest::cleanup()
{
    // Skins are deleted before their folder goes, and the application style sheet is cleared last.
    delete owner;
    owner = nullptr;
    userFolder.reset();
    qApp->setStyleSheet(QString());
}

// With no user files, loading gives exactly the five built-ins, each with a sheet, owned by owner
// and unmodified. An empty preferred name picks the first, whose sheet sets the Lato font at 11
// pixels.
void SkinsTest::builtInsOnlyWithEmptyFolder()
{
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    QCOMPARE(names(skins), builtInNames);
    for (const skin *entry : skins) {
        QVERIFY2(!entry->styleSheet.isEmpty(), qPrintable(entry->name));
        QCOMPARE(entry->parent(), owner);
        QVERIFY(!entry->modified);
    }
    QCOMPARE(SkinStore::chooseCurrent(skins, QString()), skins.first());
    QVERIFY(skins.first()->styleSheet.contains(QLatin1String("\"Lato\"")));
    QVERIFY(skins.first()->styleSheet.contains(QLatin1String("font-size: 11px")));
}

// A user file named like a built-in ("Dark") loses to the built-in at index 2. A user skin's name
// keeps its file extension. An unknown name falls back to index 0. The value 6 stands for wherever
// night.qss lands.
void SkinsTest::userSkinsAndPreferredName_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<int>("current");
    QTest::newRow("built-in wins over a user skin of the same name") << "Dark" << 2;
    QTest::newRow("user skin with an extension") << "night.qss" << 6;
    QTest::newRow("unknown name") << "Gone" << 0;
}

void SkinsTest::userSkinsAndPreferredName()
{
    QFETCH(QString, preferred);
    QFETCH(int, current);
    writeFile(QDir(skinsFolder()).filePath("Dark"), "QWidget { color: red; }");
    writeFile(QDir(skinsFolder()).filePath("night.qss"), "QWidget { color: navy; }");
    // A folder in the skins folder is not a skin: five built-ins plus two files make 7.
    QVERIFY(QDir(skinsFolder()).mkdir("not a skin"));

    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    QCOMPARE(skins.size(), 7);
    QCOMPARE(names(skins).mid(0, 5), builtInNames);
    QStringList userNames = names(skins).mid(5);
    // User skins come after the built-ins in no fixed order, so they are sorted before comparing.
    userNames.sort();
    QCOMPARE(userNames, (QStringList{"Dark", "night.qss"}));
    const int night = names(skins).lastIndexOf("night.qss");
    QCOMPARE(skins.at(night)->styleSheet, QStringLiteral("QWidget { color: navy; }"));

    skin *chosen = SkinStore::chooseCurrent(skins, preferred);
    // Turns the row's 6 into night.qss's real index. Other values are used as they stand.
    const int expected = current == 6 ? night : current;
    QCOMPARE(chosen, skins.at(expected));
}

void SkinsTest::appliedSheetIsSharedThenSkin_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < builtInNames.size(); ++i)
        QTest::newRow(qPrintable(builtInNames.at(i))) << i;
}

// For each built-in, the application sheet must be shared.qss followed by the skin's own sheet,
// and Qt must report no style-sheet warnings while using it.
void SkinsTest::appliedSheetIsSharedThenSkin()
{
    QFETCH(int, index);
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    const QString shared = SkinStore::readResource(QStringLiteral(":/Styles/shared.qss"));
    QVERIFY(!shared.isEmpty());

    styleWarnings.clear();
    // The collecting handler is installed only around applying and polishing, so warnings from
    // other tests are not counted.
    previousHandler = qInstallMessageHandler(collectStyleWarnings);
    SkinStore::applyStyleSheet(skins.at(index));
    // Polish a few widgets so that the sheet is parsed.
    QWidget window;
    auto *tree = new QTreeWidget(&window);
    new QTreeWidgetItem(tree, QStringList{"item"});
    new QLineEdit(&window);
    new QPushButton(QStringLiteral("Ok"), &window);
    // Style sheets are parsed as widgets are polished and painted, so polishing every child and
    // grabbing the window makes warnings appear before the handler is removed.
    window.ensurePolished();
    for (QWidget *child : window.findChildren<QWidget *>())
        child->ensurePolished();
    window.grab();
    qInstallMessageHandler(previousHandler);

    QCOMPARE(qApp->styleSheet(), shared + skins.at(index)->styleSheet);
    QVERIFY2(styleWarnings.isEmpty(), qPrintable(styleWarnings.join('\n')));
}

// Saving writes a file for each user skin in the list and removes the file of any user skin left
// out. Non-ASCII names and contents must read back unchanged.
void SkinsTest::saveWritesUserSkinsAndRemovesDeleted()
{
    writeFile(QDir(skinsFolder()).filePath("old"), "QWidget {}");
    writeFile(QDir(skinsFolder()).filePath("kept"), "QWidget { color: grey; }");
    QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    QCOMPARE(skins.size(), 7);

    // The user deletes "old", edits "kept" and adds "Nuit d'été".
    skins.removeAt(names(skins).indexOf("old"));
    skin *kept = skins.at(names(skins).indexOf("kept"));
    kept->styleSheet = QStringLiteral("QWidget { color: grey; } /* grün */");
    auto *added = new skin(owner);
    added->setName(QStringLiteral("Nuit d'été"));
    added->styleSheet = QStringLiteral("QLabel { color: #ffeedd; } /* été, 夜 */");
    skins.append(added);

    QVERIFY(SkinStore::saveUserSkins(skinsFolder(), skins));
    // Only user skins are written: no built-in gets a file.
    QCOMPARE(filesIn(skinsFolder()), (QStringList{"Nuit d'été", "kept"}));

    const QList<skin *> reloaded = SkinStore::loadSkins(skinsFolder(), owner);
    for (const skin *entry : QList<const skin *>{kept, added}) {
        const int at = names(reloaded).indexOf(entry->name);
        // Each saved skin comes back as a user skin, after the five built-ins, with its sheet
        // unchanged.
        QVERIFY(at >= 5);
        QCOMPARE(reloaded.at(at)->styleSheet, entry->styleSheet);
    }
}

// One failed write makes saveUserSkins return false. The other skins are still written, but no
// file is removed, not even that of a skin deleted from the list.
void SkinsTest::failedWriteKeepsOtherSkins()
{
    writeFile(QDir(skinsFolder()).filePath("deleted"), "QWidget {}");
    // A folder where a skin file should go makes that one write fail.
    QVERIFY(QDir(skinsFolder()).mkdir("blocked"));
    QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    skins.removeAt(names(skins).indexOf("deleted"));
    auto *blocked = new skin(owner);
    blocked->setName(QStringLiteral("blocked"));
    auto *fine = new skin(owner);
    fine->setName(QStringLiteral("fine"));
    fine->styleSheet = QStringLiteral("QWidget { color: green; }");
    skins << blocked << fine;

    QVERIFY(!SkinStore::saveUserSkins(skinsFolder(), skins));
    QCOMPARE(readFile(QDir(skinsFolder()).filePath("fine")), QByteArray("QWidget { color: green; }"));
    // Nothing is removed after a failed write.
    QVERIFY(QFile::exists(QDir(skinsFolder()).filePath("deleted")));
    // "blocked" is a folder, and filesIn lists files only.
    QCOMPARE(filesIn(skinsFolder()), (QStringList{"deleted", "fine"}));
}

// Rows give a name and whether it is accepted. Path separators of either kind, absolute paths, "."
// and "..", and the empty name are refused. Dots inside a name, a leading dot and blanks are
// accepted.
void SkinsTest::unsafeNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("parent path") << "../escaped" << false;
    QTest::newRow("subfolder") << "a/b" << false;
    QTest::newRow("absolute") << "/tmp/escaped" << false;
    QTest::newRow("backslash") << "..\\escaped" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dots inside") << "my..skin" << true;
    QTest::newRow("hidden file") << ".night" << true;
    QTest::newRow("blanks") << "Night blue" << true;
}

// isValidSkinName and saveUserSkins must agree. A refused name makes the save fail and writes
// nothing anywhere, while the other user skin stays.
void SkinsTest::unsafeNamesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(SkinStore::isValidSkinName(name), valid);

    writeFile(QDir(skinsFolder()).filePath("other"), "QWidget {}");
    QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    auto *entry = new skin(owner);
    entry->setName(name);
    entry->styleSheet = QStringLiteral("QWidget { color: red; }");
    skins.append(entry);

    QCOMPARE(SkinStore::saveUserSkins(skinsFolder(), skins), valid);
    // Nothing lands outside the skins folder, and the other skin stays.
    QCOMPARE(filesIn(userFolder->path()), QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped")));
    QStringList expected{"other"};
    if (valid)
        expected << name;
    expected.sort();
    QCOMPARE(filesIn(skinsFolder()), expected);
}

// TestProfile sets XDG_DATA_HOME. The default user data folder is ".Rovane8" inside it, or inside
// home/.local/share when it is empty. A provider overrides the folder, and a null provider
// restores the default.
void SkinsTest::userFolderFollowsXdgDataHome()
{
    TestProfile profile;
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!data.isEmpty());
    QCOMPARE(WidgetsEnvironment::defaultUserDataFolder(), QDir(data).filePath(".Rovane8"));
    qputenv("XDG_DATA_HOME", "");
    QCOMPARE(WidgetsEnvironment::defaultUserDataFolder(),
             QDir::homePath() + QStringLiteral("/.local/share/.Rovane8"));
    // The variable is restored before anything else reads it.
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());

    WidgetsEnvironment::setUserDataFolderProvider([] { return QStringLiteral("/elsewhere"); });
    QCOMPARE(WidgetsEnvironment::userDataFolder(), QStringLiteral("/elsewhere"));
    WidgetsEnvironment::setUserDataFolderProvider(nullptr);
    QCOMPARE(WidgetsEnvironment::userDataFolder(), WidgetsEnvironment::defaultUserDataFolder());
}

// The base style is Plastique when this Qt offers it, otherwise Fusion, and QRovaneStyle must
// build on that same one.
void SkinsTest::styleIsPlastiqueOrFusion()
{
    const bool plastique = QStyleFactory::keys().contains(QStringLiteral("Plastique"), Qt::CaseInsensitive);
    QCOMPARE(QRovaneStyle::baseStyleName().toLower(),
             plastique ? QStringLiteral("plastique") : QStringLiteral("fusion"));
    QRovaneStyle style;
    QVERIFY(style.baseStyle());
    QCOMPARE(style.baseStyle()->objectName().toLower(), QRovaneStyle::baseStyleName().toLower());
}

void SkinsTest::tabsReadInEverySkin_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : builtInNames)
        QTest::newRow(qPrintable(name)) << name;
}

// Whatever tab shape a form asks for (the accounts dialog asks for triangular
// tabs), the tabs the user does not stand on are filled with a ground their
// text reads on.
void SkinsTest::tabsReadInEverySkin()
{
    QFETCH(QString, name);
    // Held for the whole test, so the skin is judged under QRovaneStyle.
    const RovaneStyleScope style;
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));

    QWidget window;
    auto *tabs = new QTabWidget(&window);
    // Triangular tabs, as the accounts dialog asks for, may be drawn differently from the default
    // rounded ones.
    tabs->setTabShape(QTabWidget::Triangular);
    tabs->addTab(new QWidget, QStringLiteral("Users"));
    tabs->addTab(new QWidget, QStringLiteral("Groups"));
    tabs->setGeometry(0, 0, 300, 120);
    window.resize(300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTabBar *bar = tabs->findChild<QTabBar *>();
    QVERIFY(bar);
    const QImage picture = bar->grab().toImage();
    // The ground of the unselected tab: its most frequent colour.
    QHash<QRgb, int> counts;
    // Tab 1 is the unselected one. Insetting by 3 pixels leaves out its border.
    const QRect tab = bar->tabRect(1).adjusted(3, 3, -3, -3);
    for (int y = tab.top(); y <= tab.bottom(); ++y)
        for (int x = tab.left(); x <= tab.right(); ++x)
            ++counts[picture.pixel(x, y)];
    // counts.value() gives 0 for a colour never seen, so the first counted colour replaces this
    // start value.
    QRgb ground = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    // The palette's WindowText colour stands for the tab's text, so no text pixels have to be
    // found in the picture.
    const QColor text = bar->palette().color(QPalette::WindowText);
    const double ratio = Legibility::contrast(text, QColor(ground));
    QVERIFY2(ratio >= Legibility::MinimumTextContrast,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(text.name(), QColor(ground).name())
                            .arg(ratio, 0, 'f', 2)));
}

namespace {
// A list whose view options the test can hand to delegates, as the view does.
class OptionsList : public QListWidget
{
public:
    using QListWidget::viewOptions;
};
} // namespace

// Rows measured from one row must get the size the style gives each of
// them, in every skin and after the skin or the font changes under the
// view; rows of other shapes are left to the style.
void SkinsTest::oneLineRowsMeasureAsTheStyle()
{
    // Rows measured by OneLineItemDelegate must match a plain QStyledItemDelegate for every row.
    // That covers text with and without icon, empty, multi-line and checkable rows, with no skin,
    // in each skin, under two padding sheets and with a larger font.
    const RovaneStyleScope style;

    OptionsList list;
    auto *delegate = new OneLineItemDelegate(&list);
    list.setItemDelegate(delegate);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    const QIcon icon(picture);
    const QStringList texts{QStringLiteral("a"), QStringLiteral("admin"), QStringLiteral("artist_1999"),
                            QStringLiteral("Wide WWW name with inner spaces"), QStringLiteral("ünïcødé Ærø"),
                            QStringLiteral("渲染农场"), QStringLiteral("AVATAR kerning To"),
                            QStringLiteral("trailing "), QStringLiteral("two\nlines"), QString()};
    for (const QString &text : texts) {
        list.addItem(new QListWidgetItem(icon, text));
        list.addItem(new QListWidgetItem(text));
    }
    auto *checkable = new QListWidgetItem(QStringLiteral("checkable"));
    checkable->setCheckState(Qt::Checked);
    list.addItem(checkable);
    list.resize(300, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // A fresh plain delegate and fresh view options on each call, so a change of sheet or font
    // shows in the reference.
    auto compareRows = [&list, delegate](const QString &when) {
        const QStyledItemDelegate plain;
        const QStyleOptionViewItem option = list.viewOptions();
        for (int row = 0; row < list.count(); ++row) {
            const QModelIndex index = list.model()->index(row, 0);
            // Twice: the first row of a kind is measured, the next computed.
            for (int pass = 0; pass < 2; ++pass)
                QVERIFY2(delegate->sizeHint(option, index) == plain.sizeHint(option, index),
                         qPrintable(QStringLiteral("%1, row \"%2\"").arg(when, list.item(row)->text())));
        }
    };
    compareRows(QStringLiteral("no skin"));
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    for (const QString &name : builtInNames) {
        SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));
        compareRows(name);
    }
    // A sheet of one's own may pad the rows, and change the padding again.
    qApp->setStyleSheet(QStringLiteral("QListView::item { padding: 7px 11px; }"));
    compareRows(QStringLiteral("padded rows"));
    qApp->setStyleSheet(QStringLiteral("QListView::item { padding: 1px 2px; }"));
    compareRows(QStringLiteral("padding changed"));
    QFont bigger = list.font();
    // Seven points larger than the list's font.
    bigger.setPointSize(bigger.pointSize() + 7);
    list.setFont(bigger);
    compareRows(QStringLiteral("a larger font"));
}

void SkinsTest::splashReadsInEverySkin_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no skin") << QString();
    for (const QString &name : builtInNames)
        QTest::newRow(qPrintable(name)) << name;
}

namespace {
// The strongest contrast of what is painted over the picture in an area.
double paintedContrast(const QImage &painted, const QImage &picture, const QRect &area)
{
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = qMax(strongest, Legibility::contrast(QColor(painted.pixel(x, y)),
                                                             QColor(picture.pixel(x, y))));
    return strongest;
}
} // namespace

// The build line lies whole inside the splash, under the logo, and it and the
// step line read on the picture's dark ground, whatever font the skin gives.
void SkinsTest::splashReadsInEverySkin()
{
    QFETCH(QString, name);
    // Each row checks the splash under QRovaneStyle, with no skin or with one built-in skin
    // applied after the splash is built.
    const RovaneStyleScope style;
    const QPixmap picture = WidgetsEnvironment::loadPixmap(QStringLiteral("Misc/"), QStringLiteral("splash.png"));
    QVERIFY(!picture.isNull());
    StartupSplash splash(picture);
    if (!name.isEmpty()) {
        const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
        SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));
    }
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    splash.showProgress(QStringLiteral("Restoring states..."));

    const QLabel *label = splash.buildLabel();
    // The label must show exactly StartupSplash::buildText().
    QCOMPARE(label->text(), StartupSplash::buildText());
    const QRect line = label->geometry();
    QVERIFY2(splash.rect().contains(line),
             qPrintable(QStringLiteral("build line %1,%2 %3x%4 in a splash of %5x%6")
                            .arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height())
                            .arg(splash.width()).arg(splash.height())));
    // The splash takes the picture's size, so picture and screen pixels line up one to one.
    QCOMPARE(splash.size(), picture.size());
    // The rectangle the text needs when wrapped and aligned as the label does. Text clipped by the
    // label would need more than its contents rect.
    const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap | label->alignment(),
                                                           label->text());
    QVERIFY2(label->contentsRect().contains(needed),
             qPrintable(QStringLiteral("the build line needs %1x%2").arg(needed.width()).arg(needed.height())));

    // The picture under the build line is its plain dark ground: no logo.
    const QImage ground = picture.toImage().convertToFormat(QImage::Format_RGB32);
    // Every pixel under the build line must have all three channels below 100, that is the
    // picture's dark ground, not the logo.
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            QVERIFY2(qMax(qRed(ground.pixel(x, y)), qMax(qGreen(ground.pixel(x, y)), qBlue(ground.pixel(x, y)))) < 100,
                     qPrintable(QStringLiteral("the build line covers the logo at %1,%2").arg(x).arg(y)));

    const QImage painted = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.size(), ground.size());
    // The strongest contrast between what is painted and the bare picture shows that some text
    // reads there.
    const double buildContrast = paintedContrast(painted, ground, line);
    QVERIFY2(buildContrast >= Legibility::MinimumTextContrast, qPrintable(QString::number(buildContrast)));
    // The step line goes along the bottom edge, below the build line.
    const QRect stepArea(0, line.bottom() + 1, splash.width(), splash.height() - line.bottom() - 1);
    const double stepContrast = paintedContrast(painted, ground, stepArea);
    QVERIFY2(stepContrast >= Legibility::MinimumTextContrast, qPrintable(QString::number(stepContrast)));
}

void SkinsTest::extensionButtonsShowTheirMark_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no skin") << QString();
    for (const QString &name : builtInNames)
        QTest::newRow(qPrintable(name)) << name;
}

// A narrow window hides the last menus and tool buttons behind the bars'
// extension buttons: each shows its mark, legible on its own ground, so
// that a user sees there is more.
void SkinsTest::extensionButtonsShowTheirMark()
{
    QFETCH(QString, name);
    // Eight menus and eight text-beside-icon actions cannot fit 240 pixels, so both bars must show
    // their extension buttons.
    const RovaneStyleScope style;
    if (!name.isEmpty()) {
        const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
        SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));
    }
    QMainWindow window;
    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (int index = 0; index < 8; ++index) {
        window.menuBar()->addMenu(QStringLiteral("&Management %1").arg(index));
        tools->addAction(QStringLiteral("Preferences %1").arg(index));
    }
    window.setCentralWidget(new QWidget);
    window.resize(240, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList unmarked;
    for (const char *buttonName : {"qt_menubar_ext_button", "qt_toolbar_ext_button"}) {
        const auto *button = window.findChild<QToolButton *>(QLatin1String(buttonName));
        QVERIFY2(button && button->isVisible(), buttonName);
        // At least 8 by 8 pixels, room enough to draw a mark.
        QVERIFY2(button->width() >= 8 && button->height() >= 8,
                 qPrintable(QStringLiteral("%1 is %2x%3").arg(QLatin1String(buttonName)).arg(button->width()).arg(button->height())));
        // The mark: pixels inside the border that stand out from the
        // button's own ground on their row (its gradient runs downwards).
        const QImage painted = window.grab(QRect(button->mapTo(&window, QPoint()), button->size()))
                                   .toImage().convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        // A 3-pixel margin leaves out the border. Each row is compared with its own pixel at x 2,
        // so a downward gradient is not mistaken for a mark.
        for (int y = 3; y < painted.height() - 3; ++y) {
            const QColor ground(painted.pixel(2, y));
            for (int x = 3; x < painted.width() - 3; ++x)
                if (Legibility::contrast(QColor(painted.pixel(x, y)), ground) >= 3.0)
                    ++marked;
        }
        // Fewer than 6 pixels at 3:1 or more counts as no mark. All failures are gathered so one
        // run reports both bars.
        if (marked < 6)
            unmarked << QStringLiteral("%1 shows %2 pixels of a mark").arg(QLatin1String(buttonName)).arg(marked);
    }
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QLatin1String("; "))));
}

void SkinsTest::fileDialogButtonsShowTheirIcons_data()
{
    extensionButtonsShowTheirMark_data();
}

// The file dialog's tool buttons (back, forward, parent folder, new folder,
// list and detail view) carry no text: each draws its icon, which the
// skins' padding for button texts must leave room for.
void SkinsTest::fileDialogButtonsShowTheirIcons()
{
    QFETCH(QString, name);
    const RovaneStyleScope style;
    if (!name.isEmpty()) {
        const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
        SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));
    }
    QFileDialog dialog(nullptr, QStringLiteral("Choose a file"), userFolder->path());
    // Qt's own dialog, whose tool buttons are widgets that can be found by these names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QStringList blank;
    const QStringList names = {"backButton",    "forwardButton",  "toParentButton",
                               "newFolderButton", "listModeButton", "detailModeButton"};
    for (const QString &buttonName : names) {
        auto *button = dialog.findChild<QToolButton *>(buttonName);
        QVERIFY2(button && button->isVisible(), qPrintable(buttonName));
        const QIcon icon = button->icon();
        QVERIFY2(!icon.isNull(), qPrintable(buttonName));
        // The icon's pixels are those that change when the icon is removed. It is put back right
        // after, so the dialog is left as it was.
        const QImage withIcon = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setIcon(QIcon());
        const QImage without = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setIcon(icon);
        int drawn = 0;
        for (int y = 0; y < qMin(withIcon.height(), without.height()); ++y)
            for (int x = 0; x < qMin(withIcon.width(), without.width()); ++x)
                if (withIcon.pixel(x, y) != without.pixel(x, y))
                    ++drawn;
        // A sixteen-pixel icon shows far more than a few stray pixels.
        if (drawn < 30)
            blank << QStringLiteral("%1 draws %2 pixels of its icon").arg(buttonName).arg(drawn);
    }
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QLatin1String("; "))));
}

void SkinsTest::checkBoxesRead_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : builtInNames)
        QTest::newRow(qPrintable(name)) << name;
}

namespace {
// The pixels of `area` in a picture of a window.
QImage pictureOf(QWidget &window, const QWidget *part, const QRect &area)
{
    // Grabs from the window, not from the part, so what lies around the part appears too. area is
    // in the part's coordinates and is mapped into the window's.
    return window.grab(QRect(part->mapTo(&window, area.topLeft()), area.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

using Legibility::mostFrequent;
} // namespace

// A check box has the usual size; its box reads on the ground it stands on
// and, ticked, its tick reads on the box, in every skin.
void SkinsTest::checkBoxesRead()
{
    QFETCH(QString, name);
    const RovaneStyleScope style;
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));

    QDialog dialog;
    auto *unticked = new QCheckBox(QStringLiteral("Folders"), &dialog);
    auto *ticked = new QCheckBox(QStringLiteral("Folders"), &dialog);
    ticked->setChecked(true);
    unticked->move(10, 10);
    ticked->move(10, 40);
    dialog.resize(200, 80);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QStyleOptionButton option;
    option.initFrom(unticked);
    // The style's own indicator rectangle, which must be at least 13 by 13 pixels.
    const QRect indicator = unticked->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, unticked);
    QVERIFY2(indicator.width() >= 13 && indicator.height() >= 13,
             qPrintable(QStringLiteral("a check box of %1x%2 px").arg(indicator.width()).arg(indicator.height())));

    // The box: its pixels that stand out from the ground beside it, on the
    // same row (the grounds run downwards).
    const QImage box = pictureOf(dialog, unticked, indicator);
    // One column 6 pixels left of the check box, on the indicator's rows. Its pixel on each row is
    // the ground the box stands on.
    const QImage ground = pictureOf(dialog, unticked, QRect(-6, indicator.top(), 1, indicator.height()));
    QRect outline;
    // outline grows to the bounding rectangle of all box pixels at graphic contrast against their
    // row's ground. It must span at least 12 by 12.
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (Legibility::contrast(QColor(box.pixel(x, y)), QColor(ground.pixel(0, y)))
                >= Legibility::MinimumGraphicContrast)
                outline |= QRect(x, y, 1, 1);
    QVERIFY2(outline.width() >= 12 && outline.height() >= 12,
             qPrintable(QStringLiteral("the box reads over %1x%2 px of its %3x%4")
                            .arg(outline.width()).arg(outline.height())
                            .arg(indicator.width()).arg(indicator.height())));

    // The tick: what the ticked box paints over the unticked one.
    const QImage tick = pictureOf(dialog, ticked, indicator);
    // Same place on the ticked box. Pixels that differ from the unticked box by graphic contrast
    // are the tick, and at least 8 must.
    int readable = 0;
    double strongest = 1.0;
    for (int y = 0; y < tick.height(); ++y)
        for (int x = 0; x < tick.width(); ++x) {
            const double ratio = Legibility::contrast(QColor(tick.pixel(x, y)), QColor(box.pixel(x, y)));
            strongest = qMax(strongest, ratio);
            if (ratio >= Legibility::MinimumGraphicContrast)
                ++readable;
        }
    QVERIFY2(readable >= 8, qPrintable(QStringLiteral("%1 pixels of the tick read, at most %2:1")
                                           .arg(readable).arg(strongest, 0, 'f', 2)));
}

void SkinsTest::rowsRead_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : builtInNames)
        QTest::newRow(qPrintable(name)) << name;
}

// The rows of a list leave room around their letters, and a selected row's
// text reads on the selection, in every skin.
void SkinsTest::rowsRead()
{
    // Rows need at least 4 pixels beyond the font's height. A selected row's most frequent colour
    // is its selection ground, and some pixel on it must reach text contrast.
    QFETCH(QString, name);
    const RovaneStyleScope style;
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));

    QDialog dialog;
    auto *tree = new QTreeWidget(&dialog);
    tree->setHeaderLabels({QStringLiteral("Network"), QStringLiteral("Comment")});
    tree->setGeometry(10, 10, 300, 200);
    dialog.resize(320, 220);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Filled once open, as the share picker is.
    auto *machine = new QTreeWidgetItem(tree, {QStringLiteral("\\\\127.0.0.1")});
    for (const char *share : {"renders", "textures", "projects"})
        new QTreeWidgetItem(machine, {QLatin1String(share)});
    tree->expandAll();
    tree->setFocus();
    tree->setCurrentItem(machine->child(2));

    // Third child of the first top-level item, "projects", the item made current.
    const QModelIndex chosen = tree->model()->index(2, 0, tree->model()->index(0, 0));
    const QRect cell = tree->visualRect(chosen);
    const int letters = tree->fontMetrics().height();
    QVERIFY2(cell.height() >= letters + 4,
             qPrintable(QStringLiteral("rows of %1 px for letters of %2").arg(cell.height()).arg(letters)));

    const QImage row = pictureOf(dialog, tree->viewport(), cell);
    const QColor selection = mostFrequent(row);
    double strongest = 1.0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            strongest = qMax(strongest, Legibility::contrast(QColor(row.pixel(x, y)), selection));
    QVERIFY2(strongest >= Legibility::MinimumTextContrast,
             qPrintable(QStringLiteral("selected text at %1:1 on %2").arg(strongest, 0, 'f', 2).arg(selection.name())));
}

// Twenty-five rows: each built-in skin with each of five kinds of control.
void SkinsTest::focusShowsInEverySkin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    for (const QString &name : builtInNames)
        for (const char *kind : {"check box", "radio button", "push button", "line edit", "combo box"})
            QTest::addRow("%s, %s", qPrintable(name), kind) << name << QString::fromLatin1(kind);
}

namespace {
// Any kind other than the four named gives a combo box with one item.
QWidget *focusableControl(const QString &kind, QWidget *parent)
{
    if (kind == QLatin1String("check box"))
        return new QCheckBox(QStringLiteral("Folders"), parent);
    if (kind == QLatin1String("radio button"))
        return new QRadioButton(QStringLiteral("Folders"), parent);
    if (kind == QLatin1String("push button"))
        return new QPushButton(QStringLiteral("Apply"), parent);
    if (kind == QLatin1String("line edit"))
        return new QLineEdit(parent);
    auto *combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("Normal"));
    return combo;
}
} // namespace

// A control tabbed to shows that it holds the keyboard: a mark of enough
// pixels, each set apart from the unfocused control by a contrast the eye
// catches, in every skin.
void SkinsTest::focusShowsInEverySkin()
{
    // Each control is grabbed once while its twin holds focus and once while it holds focus. At
    // least 30 pixels must differ by graphic contrast.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    const RovaneStyleScope style;
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));

    QDialog dialog;
    QWidget *control = focusableControl(kind, &dialog);
    QWidget *other = focusableControl(kind, &dialog);
    control->setGeometry(10, 10, 160, control->sizeHint().height());
    other->setGeometry(10, 60, 160, other->sizeHint().height());
    dialog.resize(200, 110);
    dialog.show();
    // Focus only goes to widgets of an active window, so activation is awaited, not just exposure.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Focus moves to the twin first, as tabbing would, so the first picture is truly unfocused.
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    // The mark may lie just around the control.
    const QRect area = control->rect().adjusted(-3, -3, 3, 3);
    const QImage unfocused = pictureOf(dialog, control, area);
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QImage focused = pictureOf(dialog, control, area);

    // A line edit's blinking text cursor is no mark: it is some 12 pixels.
    constexpr int MarkPixels = 30;
    int marked = 0;
    double strongest = 1.0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const double ratio = Legibility::contrast(QColor(focused.pixel(x, y)),
                                                      QColor(unfocused.pixel(x, y)));
            strongest = qMax(strongest, ratio);
            if (ratio >= Legibility::MinimumGraphicContrast)
                ++marked;
        }
    // At 30 pixels, a 12-pixel blinking text cursor cannot pass as the mark.
    QVERIFY2(marked >= MarkPixels,
             qPrintable(QStringLiteral("%1 pixels mark the focus, at most %2:1")
                            .arg(marked)
                            .arg(strongest, 0, 'f', 2)));
}

void SkinsTest::headerTitlesShowWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dock");
    for (const QString &name : builtInNames) {
        QTest::newRow(qPrintable(name + ", dialog")) << name << false;
        QTest::newRow(qPrintable(name + ", dock")) << name << true;
    }
}

namespace {
// The title of a dialog's or a dock's header as it shows.
QImage headerPicture(bool dock, const QString &title, QFont *font)
{
    // Builds a main window holding either a skinned dock with the title, or a 300x120 skinned
    // dialog with it. The dialog is built in both cases but is skinned and shown only when dock is
    // false. Returns a null image if the window is never exposed, and fills font with the label's
    // font when font is given.
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("centre")));
    window.resize(600, 400);
    QWidget *shown = &window;
    QSkinnedDialog dialog(&window);
    if (dock) {
        auto *view = new QSkinnedDockWidget(title, &window);
        view->setContentWidget(new QLabel(QStringLiteral("jobs")));
        window.addDockWidget(Qt::LeftDockWidgetArea, view);
        window.show();
    } else {
        dialog.setWindowTitle(title);
        dialog.applySkin();
        dialog.resize(300, 120);
        dialog.show();
        shown = &dialog;
    }
    if (!QTest::qWaitForWindowExposed(shown))
        return QImage();
    const auto *label = shown->findChild<QWidget *>(
        dock ? QStringLiteral("skinnedDockWidgetHeaderLabel") : QStringLiteral("skinnedDialogHeaderLabel"));
    if (font)
        *font = label->font();
    return pictureOf(*shown, label, label->rect());
}

// Rows of `picture` in which it differs from `blank`, over their common
// width.
int rowsChanged(const QImage &picture, const QImage &blank)
{
    // Counts rows with at least one differing pixel. break leaves the row at its first difference,
    // so each row counts once.
    int rows = 0;
    const int width = qMin(picture.width(), blank.width());
    for (int y = 0; y < qMin(picture.height(), blank.height()); ++y)
        for (int x = 0; x < width; ++x)
            if (picture.pixel(x, y) != blank.pixel(x, y)) {
                ++rows;
                break;
            }
    return rows;
}

// Rows `font` inks for `text` with room all around.
int rowsInked(const QFont &font, const QString &text)
{
    // Draws the text black and centred on a transparent picture 8 pixels wider than its advance
    // and three lines tall, so no ink is clipped. Then it counts the rows with any non-transparent
    // pixel.
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(text) + 8, 3 * metrics.height(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    painter.end();
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0) {
                ++rows;
                break;
            }
    return rows;
}
} // namespace

// An instance's name in a title keeps its underscore (render1_1, not
// render1 1): the header leaves the title the room its letters take, in
// every skin.
void SkinsTest::headerTitlesShowWhole()
{
    // The underscore is drawn in the header and compared with an empty header. Exactly as many
    // rows must change as the label's font inks for an underscore alone. Fewer rows means the
    // header cut off part of the letters, as when render1_1 shows as render1 1.
    QFETCH(QString, name);
    QFETCH(bool, dock);
    const RovaneStyleScope style;
    const QList<skin *> skins = SkinStore::loadSkins(skinsFolder(), owner);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, name));

    QFont font;
    const QImage underscore = headerPicture(dock, QStringLiteral("_"), &font);
    const QImage blank = headerPicture(dock, QString(), nullptr);
    QVERIFY(!underscore.isNull() && !blank.isNull());
    QCOMPARE(underscore.height(), blank.height());
    // The label's own font, so the count allows for whatever font the skin gives the header.
    const int inked = rowsInked(font, QStringLiteral("_"));
    QVERIFY(inked > 0);
    QVERIFY2(rowsChanged(underscore, blank) == inked,
             qPrintable(QStringLiteral("%1 of the %2 rows of an underscore show")
                            .arg(rowsChanged(underscore, blank))
                            .arg(inked)));
}
