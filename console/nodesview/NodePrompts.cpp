/*
 * Wraps the nodes view's confirmations, text input, error boxes, dialog runs and detached program
 * starts, and titles each box with RovaneTexts::title().
 */
#include "NodesSession.h"

#include <widgets/RovaneTexts.h>

#include <QSkinnedInputDialog.h>
#include <QSkinnedMessageBox.h>

#include <QDialog>
#include <QProcess>
#include <QStringList>

static QString promptTitle()
{
    return RovaneTexts::title();
}

bool NodePrompts::confirm(QWidget *parent, const QString &text)
{
    // Returns true only when the user answers Yes.
    return QSkinnedMessageBox::question(parent, promptTitle(), text) == QMessageBox::Yes;
}

bool NodePrompts::getText(QWidget *parent, const QString &label, QString &text)
{
    bool ok = false;
    const QString value = QSkinnedInputDialog::getText(parent, promptTitle(), label,
                                                       QLineEdit::Normal, text, &ok);
    // On cancel the text is left unchanged, and the return value alone reports the outcome.
    if (ok)
        text = value;
    return ok;
}

bool NodePrompts::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

void NodePrompts::show(QDialog *dialog)
{
    dialog->exec();
}

void NodePrompts::critical(QWidget *parent, const QString &text)
{
    QSkinnedMessageBox::critical(parent, promptTitle(), text);
}
