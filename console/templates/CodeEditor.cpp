/*
 * A plain-text editor with a line-number gutter in its left viewport margin, a highlight on the
 * cursor's line and its own handling of Tab, Return and Enter. The gutter is a child
 * LineNumberArea whose painting comes back to lineNumberAreaPaintEvent; the editor keeps the
 * margin as wide as lineNumberAreaWidth and scrolls or repaints the gutter along with the text.
 * The editor filters its own key presses and reads the settings source on each one, so indentation
 * follows the current preferences.
 */
#include "CodeEditor.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

namespace {
// White numbers on a grey dark enough for them to read.
const QColor kGutterGround(80, 80, 80);
const QColor kGutterNumbers(Qt::white);
} // namespace

// Filtering its own events lets eventFilter see key presses before QPlainTextEdit handles them;
// the two calls at the end set the margin and highlight before any signal fires.
CodeEditor::CodeEditor(QWidget *parent)
    : QPlainTextEdit(parent), m_lineNumberArea(new LineNumberArea(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightCurrentLine);
    installEventFilter(this);
    setTabStopDistance(10);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    updateLineNumberAreaWidth(0);
    highlightCurrentLine();
}

CodeEditorSettings CodeEditor::settings() const
{
    return m_settings ? m_settings() : CodeEditorSettings();
}

// Counts the digits of the block count, at least one. Example: 1234 blocks give 4 digits, so the
// width is 3 pixels plus four widths of '9'.
int CodeEditor::lineNumberAreaWidth() const
{
    int digits = 1;
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 3 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeEditor::updateLineNumberAreaWidth(int)
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

// A vertical scroll moves the gutter by the same dy; other updates repaint only the gutter strip
// beside the changed rect, and one covering the whole viewport also rechecks the margin.
void CodeEditor::updateLineNumberArea(const QRect &rect, int dy)
{
    if (dy)
        m_lineNumberArea->scroll(0, dy);
    else
        m_lineNumberArea->update(0, rect.y(), m_lineNumberArea->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The gutter sits over the left margin that updateLineNumberAreaWidth reserves.
    m_lineNumberArea->setGeometry(QRect(area.left(), area.top(), lineNumberAreaWidth(), area.height()));
}

void CodeEditor::lineNumberAreaPaintEvent(QPaintEvent *event)
{
    QPainter painter(m_lineNumberArea);
    painter.fillRect(event->rect(), kGutterGround);
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    painter.setPen(kGutterNumbers);
    const int width = m_lineNumberArea->width();
    const int height = fontMetrics().height();
    // Walks blocks from the first visible one in viewport coordinates and stops below the dirty
    // rect; numbers are 1-based.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, width, height, Qt::AlignRight, QString::number(number));
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        ++number;
    }
}

void CodeEditor::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    // A read-only editor gets an empty list, which removes any highlight.
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(QColor(60, 60, 60));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        selection.cursor.clearSelection();
        selections.append(selection);
    }
    setExtraSelections(selections);
}

bool CodeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QPlainTextEdit::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const CodeEditorSettings current = settings();
    // Tab is always consumed; Return and Enter only when auto-indent is on, otherwise they pass to
    // the default handling.
    if (key == Qt::Key_Tab) {
        indentSelectionOrInsertTab(current);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!current.autoIndent)
            return QPlainTextEdit::eventFilter(watched, event);
        newLineWithIndentation(current);
        return true;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void CodeEditor::indentSelectionOrInsertTab(const CodeEditorSettings &current)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        // A block indent is always four spaces, whatever the preferences.
        QString text = cursor.selectedText();
        // selectedText separates lines with U+2029; each becomes a newline plus four spaces.
        // Example: a selection of a and b on two lines becomes four spaces, a, newline, four
        // spaces, b.
        text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\n    "));
        cursor.insertText(QStringLiteral("    ") + text);
    } else if (current.usesSpaces()) {
        cursor.insertText(QString(current.indentationWidth(), QLatin1Char(' ')));
    } else {
        cursor.insertText(QStringLiteral("\t"));
    }
    setTextCursor(cursor);
}

void CodeEditor::newLineWithIndentation(const CodeEditorSettings &current)
{
    const QTextCursor original = textCursor();
    const int position = original.position();
    int levels = 0;
    // A colon just before the cursor adds one level; a space after the colon prevents it.
    if (position > 0 && document()->characterAt(position - 1) == QLatin1Char(':'))
        levels = 1;

    QTextCursor line = original;
    line.movePosition(QTextCursor::StartOfBlock);
    line.setPosition(position, QTextCursor::KeepAnchor);
    const QString before = line.selectedText();

    const int width = current.indentationWidth();
    const bool spaces = current.usesSpaces();
    const QString unit(width, QLatin1Char(' '));
    // Counts leading levels; in Tabs mode a run of width spaces counts as well. Example: Tabs
    // mode, width 4, eight spaces then "if x:" with the cursor at its end gives 2 + 1 levels,
    // written as three tabs.
    for (int i = 0; i < before.size();) {
        if (!spaces && before.at(i) == QLatin1Char('\t')) {
            ++levels;
            ++i;
        } else if (before.midRef(i, width) == unit) {
            ++levels;
            i += width;
        } else {
            break;
        }
    }

    QTextCursor cursor = original;
    // One edit block lets a single undo remove the newline and its indentation together.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(spaces ? QString(levels * width, QLatin1Char(' ')) : QString(levels, QLatin1Char('\t')));
    cursor.endEditBlock();
    setTextCursor(cursor);
}
