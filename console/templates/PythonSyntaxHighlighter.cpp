/*
 * Colours each block of Python text in two passes. First, the regular-expression rules built once
 * in the constructor are applied in their order, and a later rule repaints characters an earlier
 * one coloured. Then triple-quoted strings are followed across blocks through the block state.
 * addRule binds each pattern to a format already placed in the table by makeFormat, so formats
 * must be inserted before the rules that name them. The multiline pass runs last, so a
 * triple-quoted string keeps its colour over any rule inside it.
 */
#include "PythonSyntaxHighlighter.h"

#include <QColor>

namespace {

// One alternation per group of rules that share a format: a keyword, an
// operator or a brace pattern never overlaps another of its group in a way
// that would colour differently, so the union of their matches is the
// same as applying them one by one, at a sixth of the searches.
QString alternation(const QStringList &patterns, const QString &before = QString(),
                    const QString &after = QString())
{
    // Each pattern is wrapped on its own, so with \\b the keywords become
    // (?:\\band\\b|\\bassert\\b|...) and the boundaries hold for whichever branch matches.
    QStringList wrapped;
    for (const QString &pattern : patterns)
        wrapped << before + pattern + after;
    return QStringLiteral("(?:%1)").arg(wrapped.join(QLatin1Char('|')));
}

} // namespace

PythonSyntaxHighlighter::PythonSyntaxHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    m_keywords = QStringList{
        "and",    "assert", "break",  "class", "continue", "def",  "del",   "elif",
        "else",   "except", "exec",   "finally", "for",    "from", "global", "if",
        "import", "in",     "is",     "lambda", "not",     "or",   "pass",  "print",
        "raise",  "return", "try",    "while", "yield",    "None", "True",  "False"};
    m_operators = QStringList{"=",   "==",  "!=",  "<",   "<=",  ">",  ">=", "\\+", "-",
                              "\\*", "/",   "//",  "%",   "\\*\\*", "\\+=", "-=", "\\*=", "/=",
                              "%=",  "\\^", "\\|", "&",   "~",   ">>", "<<"};
    m_braces = QStringList{"{", "}", "\\(", "\\)", "\\[", "]"};

    // Light colours: code is shown on a dark ground in every skin.
    m_formats.insert(QStringLiteral("keyword"), makeFormat(QStringLiteral("white"), QStringLiteral("italic")));
    m_formats.insert(QStringLiteral("operator"), makeFormat(QStringLiteral("darkGray")));
    m_formats.insert(QStringLiteral("brace"), makeFormat(QStringLiteral("darkGray")));
    m_formats.insert(QStringLiteral("defclass"), makeFormat(QStringLiteral("white"), QStringLiteral("bold")));
    m_formats.insert(QStringLiteral("string"), makeFormat(QStringLiteral("lightsalmon")));
    m_formats.insert(QStringLiteral("string2"), makeFormat(QStringLiteral("lightgreen"), QStringLiteral("italic")));
    m_formats.insert(QStringLiteral("comment"), makeFormat(QStringLiteral("lightgreen"), QStringLiteral("italic")));
    m_formats.insert(QStringLiteral("self"), makeFormat(QStringLiteral("white"), QStringLiteral("italic")));
    m_formats.insert(QStringLiteral("numbers"), makeFormat(QStringLiteral("white")));

    m_tripleSingle = QStringLiteral("'''");
    m_tripleDouble = QStringLiteral("\"\"\"");

    // Rule order matters: strings come after operators, so an = inside a string ends in the string
    // colour, and the comment rule comes after the strings.
    addRule(alternation(m_keywords, QStringLiteral("\\b"), QStringLiteral("\\b")), 0, QStringLiteral("keyword"));
    // Longest operators first, so that an alternation covers what the
    // single patterns cover together ("!=" is the only one whose first
    // character is no operator of its own).
    QStringList operators = m_operators;
    // The sort compares pattern text with its backslashes, so \\*\\* (four characters) comes first
    // and \\+ sits with // and ==; stable_sort keeps the listed order within one length.
    std::stable_sort(operators.begin(), operators.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    addRule(alternation(operators), 0, QStringLiteral("operator"));
    addRule(alternation(m_braces), 0, QStringLiteral("brace"));

    addRule(QStringLiteral("\\bself\\b"), 0, QStringLiteral("self"));
    addRule(QStringLiteral("\"[^\"\\\\]*(\\\\.[^\"\\\\]*)*\""), 0, QStringLiteral("string"));
    addRule(QStringLiteral("'[^'\\\\]*(\\\\.[^'\\\\]*)*'"), 0, QStringLiteral("string"));
    // Group 1 is the name, so only the identifier after def gets the bold format and the keyword
    // keeps its own colour.
    addRule(QStringLiteral("\\bdef\\b\\s*(\\w+)"), 1, QStringLiteral("defclass"));
    addRule(QStringLiteral("\\bclass\\b\\s*(\\w+)"), 1, QStringLiteral("defclass"));
    addRule(QStringLiteral("#[^\\n]*"), 0, QStringLiteral("comment"));
    // The leading \\b lets a sign count only after a word character: in x-1 the match is -1, but
    // in (-1) it is 1.
    addRule(QStringLiteral("\\b[+-]?[0-9]+[lL]?\\b"), 0, QStringLiteral("numbers"));
    addRule(QStringLiteral("\\b[+-]?0[xX][0-9A-Fa-f]+[lL]?\\b"), 0, QStringLiteral("numbers"));
    addRule(QStringLiteral("\\b[+-]?[0-9]+(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?\\b"), 0,
            QStringLiteral("numbers"));
}

// The format is copied from the table at this moment; an unknown name gives a default format, and
// later changes to the table do not reach this rule.
void PythonSyntaxHighlighter::addRule(const QString &pattern, int nth, const QString &formatName)
{
    HighlightingRule rule;
    rule.pattern = pattern;
    // Unicode word characters, as the editor's words have always been.
    rule.expression = QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    rule.expression.optimize();
    rule.nth = nth;
    rule.format = m_formats.value(formatName);
    m_rules.append(rule);
}

QTextCharFormat PythonSyntaxHighlighter::makeFormat(const QString &colour, const QString &style)
{
    QTextCharFormat format;
    QColor color;
    color.setNamedColor(colour);
    format.setForeground(color);
    if (style.contains(QLatin1String("bold"), Qt::CaseInsensitive))
        format.setFontWeight(QFont::Bold);
    if (style.contains(QLatin1String("italic"), Qt::CaseInsensitive))
        format.setFontItalic(true);
    return format;
}

void PythonSyntaxHighlighter::highlightBlock(const QString &text)
{
    for (const HighlightingRule &rule : qAsConst(m_rules)) {
        QRegularExpressionMatchIterator it = rule.expression.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // A capture group that took no part reports start -1, and an empty match has length 0;
            // both are skipped.
            const int start = match.capturedStart(rule.nth);
            const int length = match.capturedLength(rule.nth);
            if (start >= 0 && length > 0)
                setFormat(start, length, rule.format);
        }
    }
    // Reset before the multiline pass so that a block opening no triple quote ends in state 0;
    // QSyntaxHighlighter rehighlights the next block when this state changes.
    setCurrentBlockState(0);
    const QTextCharFormat string2 = m_formats.value(QStringLiteral("string2"));
    if (!matchMultiline(text, m_tripleSingle, 1, string2))
        matchMultiline(text, m_tripleDouble, 2, string2);
}

// Example, block x = '''a''' b '''c after state 0: the first string spans columns 4 to 10 and
// closes, the second opens at 14 and runs to the end, so the state becomes 1.
bool PythonSyntaxHighlighter::matchMultiline(const QString &text, const QString &delimiter, int state,
                                             const QTextCharFormat &format)
{
    const int size = delimiter.size();
    int start;
    int searchFrom;
    if (previousBlockState() == state) {
        start = 0;
        searchFrom = 0;
    } else {
        start = text.indexOf(delimiter);
        if (start < 0)
            return currentBlockState() == state;
        searchFrom = start + size;
    }
    while (start >= 0) {
        const int end = text.indexOf(delimiter, searchFrom);
        int stop;
        if (end >= 0) {
            stop = end + size;
            setCurrentBlockState(0);
        } else {
            stop = text.size();
            setCurrentBlockState(state);
        }
        setFormat(start, stop - start, format);
        // Searching from past the closing delimiter keeps it from being reused as an opener.
        start = text.indexOf(delimiter, stop);
        searchFrom = start + size;
    }
    return currentBlockState() == state;
}
