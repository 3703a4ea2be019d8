// Every text of every built-in skin stands out from its background.
#include <AlertColour.h>
#include <Legibility.h>
#include <LogView.h>
#include <QRovaneStyle.h>
#include <ReportsContext.h>
#include <TestMain.h>
#include <dlog.h>
#include <logsBaseModel.h>

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QImage>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

// An icon's shape reads when this share of its outline tells apart from
// what lies across it.
constexpr double MinimumReadableEdgeShare = 0.4;

using Declarations = QHash<QString, QString>;

// Rules of a style sheet by single selector; a later rule's property wins,
// as in the sheet the console applies (the shared sheet, then the skin's).
class SheetRules
{
public:
    void add(const QString &sheet)
    {
        QString text = sheet;
        // Non-greedy and with the dot matching newlines, so a comment that spans lines is removed,
        // and two comments don't swallow the rules that lie between them.
        text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                       QRegularExpression::DotMatchesEverythingOption));
        // Each match is one "selectors { declarations }" block. The body can hold no brace, so a
        // nested block would not match as a whole.
        static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
        // Example: "QMenu, QToolBar { color: red; background: #222 }" gives the two selectors
        // "QMenu" and " QToolBar". Each of them gets both properties.
        for (auto match = rule.globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            // A captured selector carries the whitespace and newlines that came before it.
            // normalised() removes them before the selector is used as a key.
            const QStringList selectors = found.captured(1).split(QLatin1Char(','));
            const QStringList declarations = found.captured(2).split(QLatin1Char(';'));
            for (const QString &selector : selectors) {
                // operator[] makes an empty entry the first time a selector is seen. Later blocks
                // and later add() calls merge into that entry, and insert() replaces an earlier
                // value of the same property, so the sheet added last wins.
                Declarations &target = m_rules[normalised(selector)];
                for (const QString &declaration : declarations) {
                    // Only the first colon splits, so a value such as "qlineargradient(x1:0, ...)"
                    // keeps its inner colons. colon > 0 skips the empty piece after a final ';'
                    // and any piece that starts with a colon.
                    const int colon = declaration.indexOf(QLatin1Char(':'));
                    if (colon > 0)
                        target.insert(declaration.left(colon).trimmed(),
                                      declaration.mid(colon + 1).trimmed());
                }
            }
        }
    }

    // The value of the first "selector/property" of the chain that the
    // sheets set, as in the cascade from the most to the least specific rule.
    QString resolve(const QStringList &chain) const
    {
        // The chain runs from the most to the least specific link. Example: for
        // {"QPushButton:hover/color", "QPushButton/color", "QWidget/color"}, where a skin sets no
        // hover colour, the button's own colour is returned.
        for (const QString &link : chain) {
            // A property name holds no '/', so the last slash always splits the selector from the
            // property.
            const int slash = link.lastIndexOf(QLatin1Char('/'));
            const auto rule = m_rules.constFind(normalised(link.left(slash)));
            // contains() is checked first. A matching rule that lacks the property then lets the
            // search go on to the next link rather than ending it with an empty value.
            if (rule != m_rules.constEnd() && rule->contains(link.mid(slash + 1)))
                return rule->value(link.mid(slash + 1));
        }
        // An empty result later fails as "no single text colour" or "no background", because
        // coloursOf finds nothing in it.
        return QString();
    }

private:
    static QString normalised(const QString &selector)
    {
        // simplified() trims the ends and turns each run of whitespace into one space.
        // "QComboBox\n  QAbstractItemView" then matches the chain's "QComboBox QAbstractItemView".
        // Matching stays case-sensitive.
        return selector.simplified();
    }

    // Maps a normalised selector to its property/value pairs, after every sheet given to add() has
    // been merged.
    QHash<QString, Declarations> m_rules;
};

// The colours a value paints with: one, or each stop of a gradient.
QList<QColor> coloursOf(const QString &value)
{
    // Three alternatives: an rgb()/rgba() call, a hex colour of 3 to 8 digits, or a bare word
    // taken as a colour name. Words that are not colours also match; they are dropped at the
    // isValid() check.
    static const QRegularExpression colour(
        QStringLiteral("(rgba?\\([^)]*\\)|#[0-9a-fA-F]{3,8}\\b|\\b[a-zA-Z]+\\b)"));
    QString text = value;
    const bool gradient = text.startsWith(QLatin1String("qlineargradient"));
    if (gradient) // the stops are what is painted; drop the coordinates
        text = text.mid(text.indexOf(QLatin1String("stop")));
    QList<QColor> found;
    for (auto match = colour.globalMatch(text); match.hasNext();) {
        const QString token = match.next().captured(1);
        // Every stop keyword matches the word alternative. For example, "stop:0 #444444" yields
        // "stop" and then "#444444", and only the second is a colour.
        if (token == QLatin1String("stop"))
            continue;
        QColor parsed;
        if (token.startsWith(QLatin1String("rgb"))) {
            // Takes the text between the brackets. Example: "rgb(1,2,3)" gives "1,2,3", and then
            // the components 1, 2, 3 with alpha 255.
            const QString inner = token.mid(token.indexOf(QLatin1Char('(')) + 1).chopped(1);
            const QStringList parts = inner.split(QLatin1Char(','));
            // A fourth part becomes the alpha. value() gives an empty string for a missing part,
            // which toInt() reads as 0.
            parsed = QColor(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(),
                            parts.size() > 3 ? parts.value(3).toInt() : 255);
        } else {
            // Hex codes and names use QColor's own parser. The function name and other plain words
            // come out invalid.
            parsed = QColor(token);
        }
        if (parsed.isValid())
            found << parsed;
    }
    return found;
}

// A skin's display name, used in row tags, and the resource path of its sheet.
struct Skin
{
    const char *name;
    const char *resource;
};

// Every data function below lays each of these sheets over shared.qss.
const Skin skins[] = {{"Flat dark", ":/Styles/rovane.qss"},
                      {"Silver", ":/Styles/r7.qss"},
                      {"Dark", ":/Styles/dark.qss"},
                      {"White", ":/Styles/white.qss"},
                      {"Rovane 6", ":/Styles/r6.qss"}};

// One row label and two cascades for SheetRules::resolve(): one for the text colour and one for
// the colour behind it.
struct Pair
{
    QByteArray what;
    QStringList text;
    QStringList background;
};

// The last fallbacks in the text chains: the general widget colour, and the one for disabled
// widgets.
const QString Text = QStringLiteral("QWidget/color");
const QString DisabledText = QStringLiteral("QWidget:disabled/color");

// The text and background pairs the skins paint, each as the cascade of the
// rules that reach it.
QList<Pair> pairs()
{
    // Five states of one button type. A disabled button's text falls back to DisabledText and not
    // to the type's own colour. Each state's background falls back only to the type's plain
    // background, so a skin must set that one.
    auto button = [](const QString &type) {
        return QList<Pair>{
            {"buttons", {type + "/color", Text}, {type + "/background"}},
            {"hovered buttons", {type + ":hover/color", type + "/color", Text},
             {type + ":hover/background", type + "/background"}},
            {"pressed buttons", {type + ":pressed/color", type + "/color", Text},
             {type + ":pressed/background", type + "/background"}},
            {"checked buttons", {type + ":checked/color", type + "/color", Text},
             {type + ":checked/background", type + "/background"}},
            {"disabled buttons", {type + ":disabled/color", DisabledText},
             {type + ":disabled/background", type + "/background"}},
        };
    };
    // The "selected text" pair has no fallback on either side, so every skin must set both
    // selection properties of each edit type.
    auto edit = [](const QString &type) {
        return QList<Pair>{
            {"edits", {type + "/color", Text}, {type + "/background"}},
            {"disabled edits", {type + ":disabled/color", DisabledText},
             {type + ":disabled/background", type + "/background"}},
            {"selected text", {type + "/selection-color"}, {type + "/selection-background-color"}},
        };
    };
    // 33 pairs. The loops below add 3 × 5 button pairs and 6 × 3 edit pairs, which gives 66 rows
    // for each skin.
    QList<Pair> list{
        {"main window", {Text}, {"QMainWindow/background"}},
        {"menu bar", {"QMenuBar/color", Text}, {"QMenuBar/background"}},
        {"tool bar", {"QToolBar/color", Text}, {"QToolBar/background"}},
        {"status bar", {"QStatusBar/color", Text}, {"QStatusBar/background"}},
        {"menu", {"QMenu/color", Text}, {"QMenu/background"}},
        {"disabled menu item", {"QMenu::item:disabled/color", DisabledText}, {"QMenu/background"}},
        {"selected menu item", {"QMenu::item:selected/color"}, {"QMenu::item:selected/background"}},
        {"selected menu bar item", {"QMenuBar::item:selected/color"},
         {"QMenuBar::item:selected/background"}},
        {"dialog", {Text}, {"QDialog/background"}},
        {"disabled dialog text", {DisabledText}, {"QDialog/background"}},
        {"skinned dialog", {Text}, {"QSkinnedDialog/background"}},
        {"dock", {Text}, {"QSkinnedDockWidget/background"}},
        {"disabled dock text", {DisabledText}, {"QSkinnedDockWidget/background"}},
        {"property browser", {Text}, {"ExtGroupBoxPropertyBrowser/background"}},
        {"dialog header", {"#skinnedDialogHeaderLabel/color"}, {"#skinnedDialogHeader/background"}},
        {"dock header", {"#skinnedDockWidgetHeaderLabel/color"},
         {"#skinnedDockWidgetHeader/background"}},
        {"view rows", {"QAbstractItemView/color", Text}, {"QAbstractItemView/background"}},
        {"alternate rows", {"QAbstractItemView/color", Text},
         {"QAbstractItemView/alternate-background-color"}},
        {"disabled rows", {"QAbstractItemView:disabled/color", DisabledText},
         {"QAbstractItemView:disabled/background", "QAbstractItemView/background"}},
        {"disabled alternate rows", {"QAbstractItemView:disabled/color", DisabledText},
         {"QAbstractItemView:disabled/alternate-background-color",
          "QAbstractItemView/alternate-background-color"}},
        {"selected rows", {"QAbstractItemView/selection-color"},
         {"QAbstractItemView/selection-background-color"}},
        {"column headers", {"QHeaderView::section/color"}, {"QHeaderView::section/background"}},
        {"submission headers", {"SubmissionHeaders/color"}, {"SubmissionHeaders/background"}},
        {"combo box list", {"QComboBox QAbstractItemView/color", "QAbstractItemView/color", Text},
         {"QComboBox QAbstractItemView/background"}},
        {"tabs", {"QTabBar::tab/color", Text}, {"QTabBar::tab/background"}},
        {"selected tab", {"QTabBar::tab:selected/color", "QTabBar::tab/color", Text},
         {"QTabBar::tab:selected/background", "QTabBar::tab/background"}},
        {"disabled tabs", {"QTabBar::tab:disabled/color", DisabledText},
         {"QTabBar::tab:disabled/background", "QTabBar::tab/background"}},
        {"progress bar", {"QProgressBar/color", Text}, {"QProgressBar/background"}},
        {"tool tip", {"QToolTip/color"}, {"QToolTip/background"}},
        {"tray balloon", {"QBalloonTip QLabel/color"}, {"QBalloonTip/background"}},
        {"graph legend", {"QwtLegend QWidget/color", Text}, {"QwtLegend QWidget/background"}},
        {"disabled graph legend", {"QwtLegend QWidget:disabled/color", DisabledText},
         {"QwtLegend QWidget/background"}},
        {"code editor", {"CodeEditor/color"}, {"CodeEditor/background"}},
    };
    for (const QString &type : {QStringLiteral("QPushButton"), QStringLiteral("QToolButton"),
                                QStringLiteral("FilteringPushButton")})
        for (Pair pair : button(type)) {
            // The type is put in front of the label, so rows read like "QToolButton hovered
            // buttons". pair is a copy, so the list the lambda returned is left as it was.
            pair.what = (type + QLatin1Char(' ')).toUtf8() + pair.what;
            list << pair;
        }
    for (const QString &type : {QStringLiteral("QLineEdit"), QStringLiteral("QComboBox"),
                                QStringLiteral("QSpinBox"), QStringLiteral("QDateTimeEdit"),
                                QStringLiteral("QTextEdit"), QStringLiteral("QPlainTextEdit")})
        for (Pair pair : edit(type)) {
            pair.what = (type + QLatin1Char(' ')).toUtf8() + pair.what;
            list << pair;
        }
    return list;
}

// Icons on the grounds the toolbars and bars paint them on.
struct IconsOnGround
{
    QByteArray what;
    QStringList icons;
    QStringList ground;
};

// Only joins the folder and each name. A name that doesn't exist in the resources gives a null
// QImage, which fails at the isNull() check in iconsStandOut.
QStringList resourcesIn(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

QList<IconsOnGround> iconGrounds()
{
    const QString wins = QStringLiteral(":/Wins/Resources/wins");
    // Every PNG found in the actions folder. If the listing is empty, iconsStandOut_data stops at
    // its isEmpty() check for that group.
    const QStringList actions = resourcesIn(
        QStringLiteral(":/Actions/Resources/icons"),
        QDir(QStringLiteral(":/Actions/Resources/icons")).entryList({QStringLiteral("*.png")}, QDir::Files));
    const QStringList filterToggles = resourcesIn(
        wins, {"hidefilters_rev.png", "showfilters.png", "showfilters_filtered.png"});
    const QStringList barButtons = resourcesIn(QStringLiteral(":/Buttons/Resources/buttons"),
                                               {"search_16.png", "folder_16.png", "trash_16.png"});
    // The counters mix three resource folders, all painted on the same dock background.
    const QStringList counters =
        resourcesIn(QStringLiteral(":/Buttons/Resources/buttons"), {"search_16.png"})
        + resourcesIn(QStringLiteral(":/Jobs/Resources/jobs"),
                      {"folder_16.png", "paused_16.png", "started_16.png", "onqueue_16.png",
                       "completed_16.png", "completedw_16.png", "completede_16.png", "locked_16.png",
                       "archived_16.png"})
        + resourcesIn(QStringLiteral(":/Instances/Resources/instances"),
                      {"paused_16.png", "started_16.png", "idle_16.png", "offline_16.png",
                       "services_16.png"});
    const QStringList dockHeader =
        resourcesIn(wins, {"close.png", "rename.png", "hide.png", "pin.png", "pin_pinned.png", "refresh.png"});
    const QStringList dialogHeader = resourcesIn(wins, {"close.png", "setsize.png", "refresh.png"});
    // Each ground is a cascade of background properties. Example: a toolbar icon sits on the tool
    // button's background if the skin sets one, and otherwise on the toolbar's.
    return {
        {"toolbar", actions, {"QToolButton/background", "QToolBar/background"}},
        {"toolbar, hovered", actions, {"QToolButton:hover/background", "QToolButton/background"}},
        {"menus", actions, {"QMenu/background"}},
        {"workspace button", {wins + QStringLiteral("/wsmenu.png")},
         {"#workspaceActionButton/background", "QPushButton/background"}},
        {"view bar toggles", filterToggles, {"QSkinnedDockWidget/background"}},
        {"view bar buttons", barButtons, {"QPushButton/background"}},
        {"view bar counters", counters, {"QSkinnedDockWidget/background"}},
        {"dock header", dockHeader, {"#skinnedDockWidgetHeader/background"}},
        {"dialog header", dialogHeader, {"#skinnedDialogHeader/background"}},
        {"bar extension", {wins + QStringLiteral("/more.png")}, {"QToolButton/background", "QToolBar/background"}},
    };
}

// Whether any two of some colours tell apart: in brightness, or in hue for
// coloured glyphs of lower contrast.
bool apart(const QVector<QColor> &colours)
{
    // Every pair is compared, and one pair that differs is enough. It may differ in brightness
    // (contrast) or, for coloured glyphs of lower contrast, in hue (difference).
    for (int i = 0; i < colours.size(); ++i)
        for (int j = i + 1; j < colours.size(); ++j)
            if (Legibility::contrast(colours.at(i), colours.at(j)) >= Legibility::MinimumGraphicContrast
                || Legibility::difference(colours.at(i), colours.at(j)) >= Legibility::MinimumGraphicDifference)
                return true;
    return false;
}

// The share of an icon's outline that reads as it is painted on a ground:
// an edge of its shape reads when the colours across it, two pixels either
// side, tell apart. A white glyph on a light bar has no edge that reads; the
// same glyph with a dark rim reads on light and dark grounds alike.
double readableEdgeShare(const QImage &icon, const QColor &ground)
{
    const int w = icon.width();
    const int h = icon.height();
    // painted holds each pixel as it looks over the ground. inside marks the pixels that count as
    // part of the shape.
    QVector<QColor> painted(w * h);
    QVector<bool> inside(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            const double a = pixel.alphaF();
            // Blends each colour over the ground by the pixel's alpha. Example: a pixel at alpha 0
            // shows the ground unchanged, and one at alpha 1 shows its own colour.
            painted[y * w + x] = QColor::fromRgbF(a * pixel.redF() + (1 - a) * ground.redF(),
                                                  a * pixel.greenF() + (1 - a) * ground.greenF(),
                                                  a * pixel.blueF() + (1 - a) * ground.blueF());
            // A pixel belongs to the shape when it is at least half opaque (128 of 255).
            inside[y * w + x] = pixel.alpha() >= 128;
        }
    // Samples that fall past the image edge read as plain ground.
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? ground : painted.at(y * w + x); };
    // Positions off the image are never inside, so a shape that touches the border has edges there
    // too.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside.at(y * w + x); };
    int edges = 0;
    int readable = 0;
    // An edge is counted for each inside pixel on each side whose neighbour is outside. Example:
    // one lone opaque pixel gives 4 edges, and a 2 × 2 block gives 8.
    const QPoint steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!in(x, y))
                continue;
            for (const QPoint &d : steps) {
                if (in(x + d.x(), y + d.y()))
                    continue;
                ++edges;
                // Five samples along the step: two further into the shape, the edge pixel itself,
                // and two out into what lies beyond it.
                QVector<QColor> across;
                for (int k = -2; k <= 2; ++k)
                    across << at(x + k * d.x(), y + k * d.y());
                if (apart(across))
                    ++readable;
            }
        }
    // An icon with no pixel at least half opaque has no edges. It scores 0 and so fails the
    // MinimumReadableEdgeShare check.
    return edges ? double(readable) / edges : 0.0;
}

// A logs view that tells what its rows need of a column.
class MeasuredLogView : public LogView
{
public:
    using LogView::LogView;

    // The widest any row's cell of the column needs, on one line, as the
    // style lays out its text (the rows' own size hint is a fixed height).
    int neededWidth(int column) const
    {
        // A local subclass makes the delegate's protected initStyleOption callable. It fills each
        // cell's text, font and icon as the view would paint them.
        struct CellOption : QStyledItemDelegate
        {
            using QStyledItemDelegate::initStyleOption;
        } cell;
        int widest = 0;
        for (int row = 0; row < model()->rowCount(); ++row) {
            // Starts from the view's own options (font, palette, decoration size) for each row,
            // then adds that row's index data.
            QStyleOptionViewItem option = viewOptions();
            cell.initStyleOption(&option, model()->index(row, column));
            // Turns wrapping off, so the width found is that of the text on a single line.
            option.features &= ~QStyleOptionViewItem::WrapText;
            // With an empty contents size the style measures the text and decoration set in the
            // option. The widest row is kept.
            widest = qMax(widest, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
        }
        return widest;
    }
};

QString readResource(const QString &path)
{
    QFile file(path);
    // A resource that can't be opened gives an empty string. Only textStandsOut_data checks for
    // it; the other data functions use the result as it is.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class SkinContrastTest : public QObject
{
    Q_OBJECT
private slots:
    void textStandsOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        const QString shared = readResource(QStringLiteral(":/Styles/shared.qss"));
        // A failed check in a data function stops the whole test function before any row runs.
        QVERIFY(!shared.isEmpty());
        for (const Skin &skin : skins) {
            const QString sheet = readResource(QLatin1String(skin.resource));
            QVERIFY2(!sheet.isEmpty(), skin.resource);
            SheetRules rules;
            // The shared sheet is added first so that the skin's own rules replace its values.
            rules.add(shared);
            rules.add(sheet);
            // 66 pairs for each of 5 skins, for 330 rows in all. Each row carries the raw property
            // values the cascade resolved.
            for (const Pair &pair : pairs())
                QTest::addRow("%s: %s", skin.name, pair.what.constData())
                    << rules.resolve(pair.text) << rules.resolve(pair.background);
        }
    }

    // Each text colour against each colour its background paints with (every
    // stop of a gradient) reaches the contrast of legible text.
    void textStandsOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, background);
        const QList<QColor> texts = coloursOf(text);
        const QList<QColor> backgrounds = coloursOf(background);
        // Exactly one colour is needed. A gradient or an unset text colour fails here, before any
        // contrast is measured.
        QVERIFY2(texts.size() == 1, qPrintable(QStringLiteral("no single text colour in '%1'").arg(text)));
        QVERIFY2(!backgrounds.isEmpty(), qPrintable(QStringLiteral("no background in '%1'").arg(background)));
        for (const QColor &behind : backgrounds) {
            // Contrast is worked out against this colour alone. A background that is not fully
            // opaque would show something else through it.
            QVERIFY2(behind.alpha() == 255, qPrintable(QStringLiteral("see-through background '%1'").arg(background)));
            const double ratio = Legibility::contrast(texts.first(), behind);
            QVERIFY2(ratio >= Legibility::MinimumTextContrast,
                     qPrintable(QStringLiteral("%1 on %2: %3:1")
                                    .arg(texts.first().name(), behind.name())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }

    void alertTextStandsOut_data()
    {
        // Four grounds for each skin, each a single-link chain with no fallback.
        QTest::addColumn<QString>("background");
        const QString shared = readResource(QStringLiteral(":/Styles/shared.qss"));
        for (const Skin &skin : skins) {
            SheetRules rules;
            rules.add(shared);
            rules.add(readResource(QLatin1String(skin.resource)));
            for (const char *ground :
                 {"QAbstractItemView/background", "QAbstractItemView/alternate-background-color",
                  "QPlainTextEdit/background", "QTextEdit/background"})
                QTest::addRow("%s: %s", skin.name, ground) << rules.resolve({QLatin1String(ground)});
        }
    }

    // A warning's red (a broken dependency in the queue) reads on the rows and
    // panes of every skin.
    void alertTextStandsOut()
    {
        QFETCH(QString, background);
        const QList<QColor> grounds = coloursOf(background);
        QVERIFY(!grounds.isEmpty());
        for (const QColor &ground : grounds) {
            // alertColour chooses the red for this ground. Each stop of a gradient gets its own
            // choice and its own check.
            const QColor red = alertColour(ground);
            const double ratio = Legibility::contrast(red, ground);
            QVERIFY2(ratio >= Legibility::MinimumTextContrast,
                     qPrintable(QStringLiteral("%1 on %2: %3:1")
                                    .arg(red.name(), ground.name())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }

    void iconsStandOut_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("ground");
        const QString shared = readResource(QStringLiteral(":/Styles/shared.qss"));
        for (const Skin &skin : skins) {
            SheetRules rules;
            rules.add(shared);
            rules.add(readResource(QLatin1String(skin.resource)));
            for (const IconsOnGround &group : iconGrounds()) {
                QVERIFY2(!group.icons.isEmpty(), group.what.constData());
                for (const QString &icon : group.icons)
                    QTest::addRow("%s: %s: %s", skin.name, group.what.constData(),
                                  qPrintable(icon.section(QLatin1Char('/'), -2)))
                        << icon << rules.resolve(group.ground);
            }
        }
    }

    // Enough of every icon stands out from each colour of its ground (each
    // stop of a gradient) for its shape to read: a white glyph on a light bar
    // needs a dark edge.
    void iconsStandOut()
    {
        QFETCH(QString, icon);
        QFETCH(QString, ground);
        // Converted to ARGB32, so pixelColor() gives a colour with plain (not premultiplied)
        // alpha, as the blend in readableEdgeShare expects.
        const QImage image = QImage(icon).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(icon));
        const QList<QColor> grounds = coloursOf(ground);
        QVERIFY2(!grounds.isEmpty(), qPrintable(QStringLiteral("no ground in '%1'").arg(ground)));
        for (const QColor &behind : grounds) {
            // Required for the same reason as the text backgrounds: an icon's blend uses only this
            // colour.
            QVERIFY2(behind.alpha() == 255, qPrintable(QStringLiteral("see-through ground '%1'").arg(ground)));
            const double share = readableEdgeShare(image, behind);
            QVERIFY2(share >= MinimumReadableEdgeShare,
                     qPrintable(QStringLiteral("%1% of the icon's outline reads on %2")
                                    .arg(qRound(share * 100))
                                    .arg(behind.name())));
        }
    }

    void columnsShowWholeValues_data()
    {
        QTest::addColumn<QString>("resource");
        // One row for each skin, holding the path of its sheet.
        for (const Skin &skin : skins)
            QTest::newRow(skin.name) << QString::fromLatin1(skin.resource);
    }

    // Columns whose values are read whole show the widest of them at their
    // first width in every skin's font: a time of each month in the logs view.
    void columnsShowWholeValues()
    {
        QFETCH(QString, resource);
        // Keeps the name of the style now in use, so that the same style can be set again by name
        // at the end.
        const QString previousStyle = QApplication::style()->objectName();
        QApplication::setStyle(new QRovaneStyle);
        // The shared sheet comes before the skin's, as in textStandsOut_data, so the skin wins.
        // The font the column is measured in is then the skin's.
        qApp->setStyleSheet(readResource(QStringLiteral(":/Styles/shared.qss")) + readResource(resource));

        logsBaseModel logs;
        // One system entry for each month, all with the same day and time. Whatever month text is
        // widest in the font is then in the column.
        for (int month = 1; month <= 12; ++month) {
            auto *entry = new dlog;
            entry->setTime(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)).toSecsSinceEpoch());
            entry->setType(logsBaseModel::SystemType);
            logs.addLog(entry);
        }
        ReportsContext context;
        context.logs = &logs;
        // The model is reached through the context, so logs and context must outlive the view. All
        // three are locals here.
        MeasuredLogView view(context, 0);
        view.resize(900, 400);
        view.show();
        // Waits until the view is shown, so the header sections have their first laid-out widths.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int time = logsBaseModel::TimeColumn;
        QCOMPARE(view.model()->rowCount(), 12);
        // Both widths are read while the skin's style and sheet are still in force. Restoring them
        // would change the font the text is measured in.
        const int needed = view.neededWidth(time);
        const int shown = view.header()->sectionSize(time);
        // The sheet and style are restored before the check. A failed QVERIFY2 returns at once and
        // would otherwise leave this skin on the application for later tests.
        qApp->setStyleSheet(QString());
        QApplication::setStyle(previousStyle);
        QVERIFY2(needed <= shown, qPrintable(QStringLiteral("a time needs %1 px, the column has %2").arg(needed).arg(shown)));
    }

    // The parser reads what the sheets write.
    void coloursAreRead_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("colours");
        // Each value is checked against what QColor::name() prints for it, with lower-case hex and
        // no alpha.
        QTest::newRow("rgb") << "rgb(153,153,153)" << QStringList{"#999999"};
        QTest::newRow("hex") << "#a7a7a7" << QStringList{"#a7a7a7"};
        QTest::newRow("name") << "black" << QStringList{"#000000"};
        // The coordinates must be ignored, and the stop keywords skipped. The three stops then
        // come out in the order they are written.
        QTest::newRow("gradient")
            << "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #444444, stop:0.5 rgb(1,2,3), stop:1 white)"
            << QStringList{"#444444", "#010203", "#ffffff"};
    }

    void coloursAreRead()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, colours);
        QStringList names;
        // name() drops alpha, so these cases check only the red, green and blue parts.
        for (const QColor &colour : coloursOf(value))
            names << colour.name();
        QCOMPARE(names, colours);
    }
};

ROVANE_TEST_MAIN(SkinContrastTest)
#include "tst_skincontrast.moc"
