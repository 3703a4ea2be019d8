#include "SubmissionPrompts.h"

#include <widgets/QSkinnedInputDialog.h>
#include <widgets/QSkinnedMessageBox.h>

#include <QMessageBox>
#include <QString>

namespace {
const char *const kBoxTitle = "Rovane 8.6.11";
}

void SubmissionMessageBoxes::checkFailed(QWidget *parent, const QString &text)
{
    QSkinnedMessageBox::critical(parent, QString::fromLatin1(kBoxTitle), text, QMessageBox::Ok);
}

void SubmissionMessageBoxes::engineError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QString::fromLatin1(kBoxTitle), text, QMessageBox::Ok);
}

bool SubmissionMessageBoxes::ask(QWidget *parent, const QString &text)
{
    return QSkinnedMessageBox::question(parent, QString::fromLatin1(kBoxTitle), text)
        == QMessageBox::Yes;
}

bool SubmissionMessageBoxes::askText(QWidget *parent, const QString &label, const QString &initial, QString *answer)
{
    bool ok = false;
    const QString text =
        QSkinnedInputDialog::getText(parent, QString::fromLatin1(kBoxTitle), label, QLineEdit::Normal, initial, &ok);
    if (ok && answer)
        *answer = text;
    return ok;
}
