/*
 * Shows a console program's output in a tool window. appendText decodes each read with one
 * stateful UTF-8 decoder, breaks overlong lines, appends at the end, then trims the oldest whole
 * lines once the text passes MaxCharacters, while the document itself drops blocks past MaxLines.
 * m_lastLineLength carries the length of the unfinished last line from call to call, so a line
 * that arrives in pieces is still broken at LongestLine; clearContent resets it along with the
 * text.
 */
#include "Servicemonitor.h"

#include "ui_Servicemonitor.h"

#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>

Servicemonitor::Servicemonitor(QWidget *parent)
    : QDialog(parent, Qt::Tool), ui(new Ui::ServicemonitorClass),
      m_decoder(QTextCodec::codecForName("UTF-8")->makeDecoder())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/Resources/services16.png")));
    // Read-only output needs no undo, which would keep every dropped line.
    ui->textBrowser->setUndoRedoEnabled(false);
    // The document removes its first blocks itself once there are more than MaxLines.
    ui->textBrowser->document()->setMaximumBlockCount(MaxLines);
    connect(ui->pushButton, &QPushButton::clicked, this, &Servicemonitor::clearContent);
}

Servicemonitor::~Servicemonitor() = default;

void Servicemonitor::appendText(const QByteArray &bytes)
{
    // Empty when the bytes only began a multi-byte character, which the decoder holds for the next
    // read.
    const QString text = brokenIntoLines(m_decoder->toUnicode(bytes));
    if (text.isEmpty())
        return;
    QTextCursor cursor(ui->textBrowser->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    dropOldestLines();
    // Positions shift when old lines go, so the end is found again.
    cursor.movePosition(QTextCursor::End);
    ui->textBrowser->setTextCursor(cursor);
}

QString Servicemonitor::brokenIntoLines(const QString &text)
{
    QString lines;
    lines.reserve(text.size() + text.size() / LongestLine + 1);
    int from = 0;
    while (from < text.size()) {
        const int newline = text.indexOf(QLatin1Char('\n'), from);
        const int lineEnd = newline < 0 ? text.size() : newline;
        // Example: with 990 characters already on the last line, 15 more without a newline give
        // room 10, so ten go out with a break, and the other five start a line and leave
        // m_lastLineLength at 5.
        const int room = LongestLine - m_lastLineLength;
        if (lineEnd - from > room) {
            lines += text.midRef(from, room);
            lines += QLatin1Char('\n');
            from += room;
            m_lastLineLength = 0;
        } else if (newline < 0) {
            lines += text.midRef(from);
            m_lastLineLength += text.size() - from;
            from = text.size();
        } else {
            lines += text.midRef(from, newline + 1 - from);
            from = newline + 1;
            m_lastLineLength = 0;
        }
    }
    return lines;
}

void Servicemonitor::dropOldestLines()
{
    QTextDocument *document = ui->textBrowser->document();
    // characterCount() counts the paragraph separator after the last line.
    const int excess = document->characterCount() - 1 - MaxCharacters;
    if (excess <= 0)
        return;
    // Whole lines go, so the first one shown is whole.
    const QTextBlock last = document->findBlock(excess - 1);
    QTextCursor cursor(document);
    cursor.setPosition(qMin(last.position() + last.length(), document->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QString Servicemonitor::text() const
{
    return ui->textBrowser->toPlainText();
}

void Servicemonitor::clearContent()
{
    ui->textBrowser->clear();
    m_lastLineLength = 0;
}

void Servicemonitor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ui->container->setGeometry(0, 0, event->size().width(), event->size().height());
}
