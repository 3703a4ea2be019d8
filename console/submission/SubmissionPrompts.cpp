/*
 * Shows the submission panel's messages and text prompts. Errors and warnings use skinned message
 * boxes, and engine errors use a plain message box. askPresetName repeats the text prompt until
 * the name is valid or the user cancels.
 */
#include "SubmissionPrompts.h"

#include <widgets/RovaneTexts.h>

#include <widgets/QSkinnedInputDialog.h>
#include <widgets/QSkinnedMessageBox.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

// Each round starts again from "New preset". An empty or whitespace-only name, or one the callback
// reports as taken, shows an error and asks again. Cancelling returns false.
bool SubmissionPrompts::askPresetName(QWidget *parent, const std::function<bool(const QString &)> &taken,
                                      QString *name)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("SubmissionPrompts", source); };
    for (;;) {
        if (!askText(parent, text("Preset name:"), text("New preset"), name))
            return false;
        if (name->trimmed().isEmpty())
            checkFailed(parent, text("Preset name cannot be empty!"));
        else if (taken(*name))
            checkFailed(parent, text("Preset name already exists!"));
        else
            return true;
    }
}

void SubmissionMessageBoxes::checkFailed(QWidget *parent, const QString &text)
{
    QSkinnedMessageBox::critical(parent, RovaneTexts::title(), text, QMessageBox::Ok);
}

void SubmissionMessageBoxes::fileFailed(QWidget *parent, const QString &text)
{
    QSkinnedMessageBox::warning(parent, RovaneTexts::title(), text, QMessageBox::Ok);
}

void SubmissionMessageBoxes::engineError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, RovaneTexts::title(), text, QMessageBox::Ok);
}

// Only the Yes button counts as consent; any other button or closing the box returns false.
bool SubmissionMessageBoxes::ask(QWidget *parent, const QString &text)
{
    return QSkinnedMessageBox::question(parent, RovaneTexts::title(), text)
        == QMessageBox::Yes;
}

// The answer is written only on confirmation, so cancelling leaves the caller's string unchanged.
bool SubmissionMessageBoxes::askText(QWidget *parent, const QString &label, const QString &initial, QString *answer)
{
    bool ok = false;
    const QString text =
        QSkinnedInputDialog::getText(parent, RovaneTexts::title(), label, QLineEdit::Normal, initial, &ok);
    if (ok && answer)
        *answer = text;
    return ok;
}
