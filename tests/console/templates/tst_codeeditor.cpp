/*
 * Tests the Python code editor and its syntax highlighter. Highlighting is read back through
 * lookAt, which names the format at one character by colour, weight and italic, after
 * settleHighlighter lets a new highlighter make its first pass; a block user state of 1 marks a
 * line that ends inside a triple-quoted string, 0 one that does not. The editor tests cover the
 * gutter width, the current-line mark, Tab and Return under the indentation settings given through
 * setSettingsSource, and the contrast of every colour under each skin's style sheet.
 */
#include "TemplatesTestSupport.h"

#include <CodeEditor.h>
#include <PythonSyntaxHighlighter.h>
#include <widgets/SkinStore.h>

#include <Legibility.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// The look of a character: formats that look alike share a name, as the
// user cannot tell them apart either.
QString lookAt(const QTextDocument &document, int blockNumber, int column)
{
    // Formats sit in the block's layout, put there by the highlighter; the last range covering the
    // column wins, and a column no range covers keeps an empty format and reads as plain.
    const QTextBlock block = document.findBlockByNumber(blockNumber);
    QTextCharFormat format;
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            format = range.format;
    // Without a foreground brush the character keeps the editor's own text colour.
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("plain");
    const QString colour = format.foreground().color().name();
    const bool bold = format.fontWeight() == QFont::Bold;
    const bool italic = format.fontItalic();
    // White is shared by three kinds, told apart by weight and slant: bold white is a def or class
    // name, italic white a keyword, upright white a number.
    if (colour == QLatin1String("#ffffff"))
        return bold ? QStringLiteral("defclass") : italic ? QStringLiteral("keyword") : QStringLiteral("number");
    if (colour == QLatin1String("#a9a9a9"))
        return QStringLiteral("operator");
    if (colour == QLatin1String("#ffa07a"))
        return QStringLiteral("string");
    if (colour == QLatin1String("#90ee90"))
        return QStringLiteral("green");
    // Any other colour comes back as its #rrggbb name, so an unknown colour shows up in the
    // failure message.
    return colour;
}

// A new highlighter colours its document once the event loop runs; from
// then on every change is coloured at once, as long as the document has a
// layout (an editor's always has one).
void settleHighlighter(QTextDocument &document)
{
    // Asking for the layout creates it, so later edits are coloured straight away; processEvents
    // lets the highlighter's first pass run.
    document.documentLayout();
    QCoreApplication::processEvents();
}

void pressKey(QWidget *widget, int key)
{
    QTest::keyClick(widget, Qt::Key(key));
}

} // namespace

class CodeEditorTest : public QObject
{
    Q_OBJECT
private slots:
    void highlighting_data();
    void highlighting();
    void multilineStrings();
    void gutterWidthFollowsLineCount();
    void currentLine();
    void readableInEverySkin_data();
    void readableInEverySkin();
    void tabKey_data();
    void tabKey();
    void returnIndents_data();
    void returnIndents();
};

void CodeEditorTest::highlighting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("look");

    // Columns index the line: in def foo(self): column 4 is the f of foo, 7 the open paren, 8 the
    // s of self, 12 the close paren and 13 the colon.
    const QString def = QStringLiteral("def foo(self):");
    QTest::newRow("def keyword") << def << 0 << "keyword";
    QTest::newRow("function name") << def << 4 << "defclass";
    QTest::newRow("open brace") << def << 7 << "operator";
    QTest::newRow("self") << def << 8 << "keyword";
    QTest::newRow("close brace") << def << 12 << "operator";
    QTest::newRow("colon is plain") << def << 13 << "plain";
    // The text is x = "if # not" + 'a\'b': column 2 is the equals sign, 5 the i of if inside the
    // double quotes, 8 the hash and 15 the plus; from the hash on, the rows expect comment green.
    const QString str = QStringLiteral("x = \"if # not\" + 'a\\'b'");
    QTest::newRow("keyword in string") << str << 5 << "string";
    QTest::newRow("hash in string comments the rest") << str << 8 << "green";
    QTest::newRow("operator after comment start") << str << 15 << "green";
    QTest::newRow("assignment") << str << 2 << "operator";
    QTest::newRow("comment") << QStringLiteral("a = 1 # note") << 8 << "green";
    QTest::newRow("number") << QStringLiteral("a = 42") << 4 << "number";
    QTest::newRow("hex number") << QStringLiteral("a = 0x1F") << 6 << "number";
    QTest::newRow("float") << QStringLiteral("a = 3.25e+2") << 6 << "number";
    // format begins with for yet stays plain: a keyword is matched only as a whole word.
    QTest::newRow("keyword not inside word") << QStringLiteral("format = 1") << 0 << "plain";
    QTest::newRow("not equal") << QStringLiteral("a != b") << 2 << "operator";
    QTest::newRow("class name") << QStringLiteral("class MyTemplate(Base):") << 7 << "defclass";
    // In t = '''doc''' + 1 column 12 is the last closing quote and 14 the plus.
    QTest::newRow("triple string then plus")
        << QStringLiteral("t = '''doc''' + 1") << 12 << "green";
    QTest::newRow("plus after triple string")
        << QStringLiteral("t = '''doc''' + 1") << 14 << "operator";
}

void CodeEditorTest::highlighting()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, look);
    QTextDocument document;
    new PythonSyntaxHighlighter(&document);
    settleHighlighter(document);
    document.setPlainText(line);
    QCOMPARE(lookAt(document, 0, column), look);
    // A single line with no triple string left open ends in state 0.
    QCOMPARE(document.firstBlock().userState(), 0);
}

void CodeEditorTest::multilineStrings()
{
    QTextDocument document;
    new PythonSyntaxHighlighter(&document);
    settleHighlighter(document);
    document.setPlainText(QStringLiteral("a = '''open\n\nif \"\"\" x\nend''' + 1\nb = 2"));
    QCOMPARE(document.findBlockByNumber(0).userState(), 1);
    QCOMPARE(document.findBlockByNumber(1).userState(), 1);
    QCOMPARE(document.findBlockByNumber(2).userState(), 1);   // """ not looked for inside '''
    QCOMPARE(lookAt(document, 2, 0), QStringLiteral("green"));
    QCOMPARE(document.findBlockByNumber(3).userState(), 0);
    // In end''' + 1 column 5 is the last closing quote and column 7 the plus.
    QCOMPARE(lookAt(document, 3, 5), QStringLiteral("green"));
    QCOMPARE(lookAt(document, 3, 7), QStringLiteral("operator"));
    QCOMPARE(lookAt(document, 4, 0), QStringLiteral("plain"));

    // Closing the string on the first line recolours the lines after it.
    QTextCursor cursor(document.findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral("'''"));
    QCOMPARE(document.findBlockByNumber(0).userState(), 0);
    QCOMPARE(lookAt(document, 2, 0), QStringLiteral("keyword"));
    QCOMPARE(document.findBlockByNumber(3).userState(), 1);
}

void CodeEditorTest::gutterWidthFollowsLineCount()
{
    CodeEditor editor;
    const int digit = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    // The gutter is 3 plus one digit width per digit of the line count: one to nine lines share
    // one digit, the tenth line adds a second.
    QCOMPARE(editor.lineNumberAreaWidth(), 3 + digit);
    editor.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    QCOMPARE(editor.lineNumberAreaWidth(), 3 + digit);
    editor.appendPlainText(QStringLiteral("10"));
    QCOMPARE(editor.lineNumberAreaWidth(), 3 + 2 * digit);
}

void CodeEditorTest::currentLine()
{
    CodeEditor editor;
    editor.setPlainText(QStringLiteral("a\nb"));
    editor.highlightCurrentLine();
    // One extra selection marks the cursor's line in grey 60, 60, 60; a read-only editor gets
    // none.
    QCOMPARE(editor.extraSelections().size(), 1);
    QCOMPARE(editor.extraSelections().first().format.background().color(), QColor(60, 60, 60));
    editor.setReadOnly(true);
    editor.highlightCurrentLine();
    QVERIFY(editor.extraSelections().isEmpty());
}

void CodeEditorTest::readableInEverySkin_data()
{
    QTest::addColumn<QString>("sheet");
    for (const char *sheet : {":/Styles/rovane.qss", ":/Styles/r7.qss", ":/Styles/dark.qss",
                              ":/Styles/white.qss", ":/Styles/r6.qss"})
        QTest::newRow(sheet) << QString::fromLatin1(sheet);
}

// Plain text and every highlighted kind of word stand out from the editor's
// ground and from its current line, whatever the skin.
void CodeEditorTest::readableInEverySkin()
{
    QFETCH(QString, sheet);
    const QString skin = SkinStore::readResource(sheet);
    QVERIFY(!skin.isEmpty());
    // shared.qss comes first so the skin's rules follow it; Restore clears the sheet even when a
    // check returns early, so later tests run without a skin.
    qApp->setStyleSheet(SkinStore::readResource(QStringLiteral(":/Styles/shared.qss")) + skin);
    struct Restore
    {
        ~Restore() { qApp->setStyleSheet(QString()); }
    } restore;

    CodeEditor editor;
    PythonSyntaxHighlighter highlighter(editor.document());
    editor.setPlainText(QStringLiteral("a\nb"));
    // Polishing applies the style sheet to the palette before its colours are read.
    editor.ensurePolished();
    editor.highlightCurrentLine();
    QCOMPARE(editor.extraSelections().size(), 1);
    // Text must stand out from both the editor's base colour and the current line's background.
    const QList<QPair<QString, QColor>> grounds{
        {QStringLiteral("ground"), editor.palette().color(QPalette::Base)},
        {QStringLiteral("current line"),
         editor.extraSelections().first().format.background().color()}};
    QList<QPair<QString, QColor>> texts{
        {QStringLiteral("text"), editor.palette().color(QPalette::Text)}};
    // Each highlight kind is read by its format name from the highlighter.
    for (const char *name : {"keyword", "operator", "brace", "defclass", "string", "string2",
                             "comment", "self", "numbers"})
        texts.append({QString::fromLatin1(name),
                      highlighter.format(QString::fromLatin1(name)).foreground().color()});
    // The gutter's numbers against the gutter: its most frequent colour
    // against the colour that stands out most from it.
    editor.resize(200, 100);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QWidget *gutter = nullptr;
    // The gutter is a direct child of the editor, found by its type.
    for (QObject *child : editor.children())
        if (auto *area = dynamic_cast<LineNumberArea *>(child))
            gutter = area;
    QVERIFY(gutter);
    const QImage picture = gutter->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    // The most frequent pixel colour is taken as the gutter's ground; the start colour may be
    // absent, and its count then reads as 0, so the first counted colour replaces it.
    QRgb gutterGround = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(gutterGround))
            gutterGround = it.key();
    QColor numbers(gutterGround);
    // The numbers' colour is the pixel colour farthest in contrast from that ground, so the
    // blended edge pixels of the digits do not lower the result.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (Legibility::contrast(QColor(it.key()), QColor(gutterGround))
            > Legibility::contrast(numbers, QColor(gutterGround)))
            numbers = QColor(it.key());
    QVERIFY2(Legibility::contrast(numbers, QColor(gutterGround)) >= Legibility::MinimumTextContrast,
             qPrintable(QStringLiteral("line numbers %1 on %2")
                            .arg(numbers.name(), QColor(gutterGround).name())));

    // Every text colour is checked against both grounds; the message names both colours and gives
    // the ratio to two decimals.
    for (const auto &text : texts) {
        for (const auto &ground : grounds) {
            const double ratio = Legibility::contrast(text.second, ground.second);
            QVERIFY2(ratio >= Legibility::MinimumTextContrast,
                     qPrintable(QStringLiteral("%1 %2 on %3 %4: %5:1")
                                    .arg(text.first, text.second.name(), ground.first,
                                         ground.second.name())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }
}

void CodeEditorTest::tabKey_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("expected");
    // With the cursor at the end of b, Tab adds a tab in tabs mode or that many spaces in spaces
    // mode, and a width of 0 still adds one space; with both lines selected each line gets four
    // spaces in either mode, whatever the width.
    QTest::newRow("tabs mode") << 0 << 4 << false << QStringLiteral("a\nb\t");
    QTest::newRow("spaces mode") << 1 << 3 << false << QStringLiteral("a\nb   ");
    QTest::newRow("width below 1 counts as 1") << 1 << 0 << false << QStringLiteral("a\nb ");
    QTest::newRow("selection tabs mode") << 0 << 2 << true << QStringLiteral("    a\n    b");
    QTest::newRow("selection spaces mode") << 1 << 2 << true << QStringLiteral("    a\n    b");
}

void CodeEditorTest::tabKey()
{
    QFETCH(int, mode);
    QFETCH(int, spaces);
    QFETCH(bool, selectAll);
    QFETCH(QString, expected);
    CodeEditor editor;
    CodeEditorSettings settings;
    settings.indentationMode = mode;
    settings.indentationSpaces = spaces;
    // The lambda holds its own copy of settings, so the editor reads this same set whenever it
    // asks.
    editor.setSettingsSource([settings] { return settings; });
    editor.setPlainText(QStringLiteral("a\nb"));
    editor.moveCursor(QTextCursor::End);
    if (selectAll)
        editor.selectAll();
    pressKey(&editor, Qt::Key_Tab);
    QCOMPARE(editor.toPlainText(), expected);
}

void CodeEditorTest::returnIndents_data()
{
    QTest::addColumn<bool>("autoIndent");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");   // -1: end of line
    QTest::addColumn<QString>("newLine");

    // newLine is what Return leaves on the second line: the indent carried over, plus one level
    // when the text before the cursor ends in a colon.
    QTest::newRow("colon opens a level") << true << 0 << 4 << "if a:" << -1 << "\t";
    QTest::newRow("two tabs kept") << true << 0 << 4 << "\t\tx = 1" << -1 << "\t\t";
    QTest::newRow("tab, if and colon") << true << 0 << 4 << "\tif x:" << -1 << "\t\t";
    // In tabs mode four leading spaces count as one tab.
    QTest::newRow("spaces in tabs mode count") << true << 0 << 4 << "    x" << -1 << "\t";
    QTest::newRow("eight spaces") << true << 1 << 4 << "        x" << -1 << "        ";
    // Six spaces hold one full level of four; the two left over are not carried.
    QTest::newRow("six spaces give one level") << true << 1 << 4 << "      x" << -1 << "    ";
    // In spaces mode a tab ends the count, so \tx gives no indent, yet a colon after it still adds
    // one level of four spaces.
    QTest::newRow("tab ends the scan in spaces mode") << true << 1 << 4 << "\tx" << -1 << "";
    QTest::newRow("tab line with colon") << true << 1 << 4 << "\tx:" << -1 << "    ";
    // Position 4 in \tab:cd is right after the colon: the text before it sets the indent, and cd
    // moves to the new line behind two tabs.
    QTest::newRow("middle of line") << true << 0 << 4 << "\tab:cd" << 4 << "\t\tcd";
    // A width of 0 is read as 1: the two spaces make two levels and the colon a third, giving
    // three spaces.
    QTest::newRow("width 0 does not hang") << true << 1 << 0 << "  x:" << -1 << "   ";
    QTest::newRow("auto-indent off") << false << 0 << 4 << "\tif a:" << -1 << "";
}

void CodeEditorTest::returnIndents()
{
    QFETCH(bool, autoIndent);
    QFETCH(int, mode);
    QFETCH(int, spaces);
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(QString, newLine);
    CodeEditor editor;
    CodeEditorSettings settings;
    settings.autoIndent = autoIndent;
    settings.indentationMode = mode;
    settings.indentationSpaces = spaces;
    editor.setSettingsSource([settings] { return settings; });
    editor.setPlainText(line);
    QTextCursor position = editor.textCursor();
    // The -1 from the data puts the cursor at the end of the line.
    position.setPosition(cursor < 0 ? line.size() : cursor);
    editor.setTextCursor(position);
    pressKey(&editor, Qt::Key_Return);
    const QStringList lines = editor.toPlainText().split(QLatin1Char('\n'));
    // Return must split the text into exactly two lines.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1), newLine);
}

// Called from the template tests' shared main with its arguments.
int runCodeEditorTests(int argc, char **argv)
{
    CodeEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_codeeditor.moc"
