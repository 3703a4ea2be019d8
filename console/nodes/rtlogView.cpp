/*
 * Builds the log window's layout by hand inside the skinned dialog's inner dialog, wires Clear to
 * empty the text area, and adds streamed text at the end of the document.
 */
#include "rtlogView.h"

#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

rtlogView::rtlogView(QWidget *parent) : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    QDialog *form = innerDialog;
    // A name already set on the inner dialog is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("rtlogViewClass"));
    form->resize(400, 300);
    form->setWindowTitle(QStringLiteral("rtlogView"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    logContent = new QTextEdit(form);
    logContent->setObjectName(QStringLiteral("logContent"));
    logContent->setReadOnly(true);
    // Nobody edits a log: an undo history would hold the stream twice.
    logContent->setUndoRedoEnabled(false);
    verticalLayout->addWidget(logContent);

    clearLog = new QPushButton(tr("Clear"), form);
    clearLog->setObjectName(QStringLiteral("clearLog"));
    // Not auto-default, so pressing Enter in the dialog is not taken as a click on Clear.
    clearLog->setAutoDefault(false);
    verticalLayout->addWidget(clearLog);

    connect(clearLog, &QPushButton::clicked, logContent, &QTextEdit::clear);

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("trlogView"));
    applySkin();
}

void rtlogView::appendText(const QString &text)
{
    // A copy of the widget's cursor is moved to the end and set back, so each append lands after
    // the last text and the visible cursor ends up at the end.
    QTextCursor cursor = logContent->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    logContent->setTextCursor(cursor);
}

QString rtlogView::text() const
{
    return logContent->toPlainText();
}
