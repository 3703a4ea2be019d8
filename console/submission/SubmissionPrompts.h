#pragma once

#include <QString>

#include <functional>

class QWidget;

// The boxes the panel shows. The console's implementation shows skinned
// boxes for the panel's own checks and the plain critical box for the
// template engine's texts; tests record what would have been shown.
class SubmissionPrompts
{
public:
    virtual ~SubmissionPrompts() = default;

    // A failed check of the panel (skinned critical box).
    virtual void checkFailed(QWidget *parent, const QString &text) = 0;
    // A job file that could not be read or written (skinned warning box).
    virtual void fileFailed(QWidget *parent, const QString &text) = 0;
    // A text of the template engine: a handler's Python error or a refused
    // validation (plain critical box).
    virtual void engineError(QWidget *parent, const QString &text) = 0;
    // A yes/no question; true for yes.
    virtual bool ask(QWidget *parent, const QString &text) = 0;
    // One line of text (a preset's name); false when cancelled.
    virtual bool askText(QWidget *parent, const QString &label, const QString &initial, QString *answer) = 0;

    // Asks a new preset's name until it is neither blank nor taken; false
    // when cancelled.
    bool askPresetName(QWidget *parent, const std::function<bool(const QString &)> &taken, QString *name);
};

// The boxes of the console.
class SubmissionMessageBoxes : public SubmissionPrompts
{
public:
    void checkFailed(QWidget *parent, const QString &text) override;
    void fileFailed(QWidget *parent, const QString &text) override;
    void engineError(QWidget *parent, const QString &text) override;
    bool ask(QWidget *parent, const QString &text) override;
    bool askText(QWidget *parent, const QString &label, const QString &initial, QString *answer) override;
};
