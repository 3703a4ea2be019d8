#pragma once

#include "TestWaits.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers modal dialogs the way a person would, so tests run the real nested
// event loops of message boxes, input and file dialogs. Actions are queued
// and each one is applied to the next modal dialog that comes up: pressing
// a button by its text, typing into its line edit (then pressing a button),
// or closing it; a dialog opened by an action is answered by the next one.
// A dialog that comes up with no action left is closed and reported in
// errors().
class ModalDialogDriver : public QObject
{
    Q_OBJECT
public:
    explicit ModalDialogDriver(QObject *parent = nullptr);

    // Button texts match without mnemonics and case ("&Yes" is "yes").
    ModalDialogDriver &pressButton(const QString &buttonText);
    // Types into the dialog's line edit (the focused one, else the first
    // visible one), then presses the button, or accepts when none is named.
    ModalDialogDriver &typeText(const QString &text, const QString &buttonText = QString());
    // Closes the dialog as the window's close button does.
    ModalDialogDriver &closeDialog();

    // Whether every queued action has been applied.
    bool waitUntilDone(int timeoutMs = TestWaits::ConditionMs);
    int pendingActions() const { return m_actions.size() + m_queued; }

    // Title and visible text of each dialog handled, in order.
    QStringList seenDialogs() const { return m_seen; }
    QStringList errors() const { return m_errors; }
    // Whether a dialog with no action left is closed (the default) or left.
    void setCloseUnexpected(bool close) { m_closeUnexpected = close; }
    // Modal windows of these classes (progress windows that the code under
    // test shows and closes itself) are noted in seenDialogs() but neither
    // answered nor closed; message boxes they open are.
    void setIgnoredClasses(const QStringList &classNames) { m_ignored = classNames; }

private:
    enum class Kind { Press, Type, Close };
    struct Action
    {
        Kind kind;
        QString text;
        QString button;
    };

    void poll();
    void apply(QWidget *dialog, const Action &action);
    bool press(QWidget *dialog, const QString &buttonText);
    void accept(QWidget *dialog);
    static void dismiss(QWidget *dialog);
    static QString describe(QWidget *dialog);

    QTimer m_timer;
    QList<Action> m_actions;
    int m_queued = 0; // taken for a dialog, not applied yet
    static constexpr int FocusWaitMs = 3000;

    QPointer<QWidget> m_lastHandled;
    QPointer<QWidget> m_waitingFor;
    QElapsedTimer m_waitingSince;
    QStringList m_seen;
    QStringList m_errors;
    bool m_closeUnexpected = true;
    QStringList m_ignored;
};
