// Python highlighting: opening a 20,000-line file in the code editor with
// the highlighter against opening it without one, and how many blocks a
// keystroke highlights again.

#include "BenchReport.h"

#include <CodeEditor.h>
#include <PythonSyntaxHighlighter.h>

#include <QApplication>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Counts every highlightBlock call before handing the block to the Python highlighter, so the
// count covers each pass since construction or since the last reset of blocks.
class CountingHighlighter : public PythonSyntaxHighlighter
{
public:
    using PythonSyntaxHighlighter::PythonSyntaxHighlighter;
    int blocks = 0;

protected:
    void highlightBlock(const QString &text) override
    {
        ++blocks;
        PythonSyntaxHighlighter::highlightBlock(text);
    }
};

// The multiframe skeleton repeated until the text has `lines` lines.
QString pythonSource(int lines)
{
    // If the resource cannot be opened, a two-line function stands in as the repeated unit.
    QFile file(QStringLiteral(":/Template/Resources/multiframe_template_skeleton.txt"));
    QString unit = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                  : QStringLiteral("def f(self, x):\n\treturn x + 1 # one\n");
    // Dropping carriage returns keeps lines from CRLF text from ending in a stray character.
    unit.remove(QLatin1Char('\r'));
    const QStringList unitLines = unit.split(QLatin1Char('\n'));
    QStringList out;
    out.reserve(lines);
    while (out.size() < lines)
        out << unitLines.at(out.size() % unitLines.size());
    return out.join(QLatin1Char('\n'));
}

// Times only setPlainText, each repeat on a new editor so no load meets an earlier one's layout;
// returns the least time. The highlighter is a child of the editor's document and goes with it.
double openSeconds(const QString &text, bool highlighted, int repeats, int *blocks = nullptr)
{
    // Any real time is below this, so the first repeat always sets best.
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        CodeEditor editor;
        CountingHighlighter *highlighter = highlighted ? new CountingHighlighter(editor.document()) : nullptr;
        // A new highlighter's first pass waits for the event loop; after it,
        // loading a text is highlighted at once, as when the user opens one.
        QCoreApplication::processEvents();
        const double start = benchNow();
        editor.setPlainText(text);
        best = qMin(best, benchNow() - start);
        // Blocks is taken from the last repeat; each repeat has a fresh highlighter, so it is one
        // open's count.
        if (blocks && highlighter)
            *blocks = highlighter->blocks;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("highlight"), argc, argv);
    const int lines = report.isSmall() ? 2000 : 20000;
    const int repeats = report.repeats(3);
    const QString text = pythonSource(lines);
    report.note(QStringLiteral("%1 lines, %2 characters").arg(lines).arg(text.size()));

    // -1 marks a baseline that did not run; the ratio below needs plain > 0.
    double plain = -1;
    if (report.runsBaseline()) {
        plain = openSeconds(text, false, repeats);
        report.figure(QStringLiteral("open without highlighting"), plain, QStringLiteral("s"), 3);
    }
    if (report.runsSubject()) {
        int blocks = 0;
        const double highlighted = openSeconds(text, true, repeats, &blocks);
        report.figure(QStringLiteral("blocks highlighted on open"), blocks, QString(), 0);
        report.atMost(QStringLiteral("open with highlighting"), highlighted, 1.0, QStringLiteral("s"), 3);
        if (plain > 0)
            report.figure(QStringLiteral("open with / without highlighting"), highlighted / plain,
                          QStringLiteral("x"));
    }

    if (report.runsSubject()) {
        CodeEditor editor;
        auto *highlighter = new CountingHighlighter(editor.document());
        QCoreApplication::processEvents();
        editor.setPlainText(text);
        // A block in the middle, cursor at its end, so the keystroke extends an existing line.
        QTextCursor cursor(editor.document()->findBlockByNumber(lines / 2));
        cursor.movePosition(QTextCursor::EndOfBlock);
        // Reset after loading so only rehighlighting caused by the single inserted character is
        // counted.
        highlighter->blocks = 0;
        const double start = benchNow();
        cursor.insertText(QStringLiteral("x"));
        const double typed = benchNow() - start;
        report.atMost(QStringLiteral("blocks highlighted per keystroke"), highlighter->blocks, 1, QString(), 0);
        report.figure(QStringLiteral("keystroke"), typed * 1000, QStringLiteral("ms"), 3);
    }
    return report.finish();
}
