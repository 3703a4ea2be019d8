#pragma once

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

// What an editor of the dispatcher's records asks before its OK sends them:
// whether the link it was filled from still holds. When the link ends the
// console tells the user at once, and the editor's sending buttons turn
// grey (guard): OK cannot send into a dead link, and the editor stays open
// with what was typed, to be copied, or cancelled. An editor made without a
// gate (outside a link) always goes ahead.
class EditorSendGate
{
public:
    using Check = std::function<bool(QWidget *editor)>;
    // Runs `ended` once when the link the gate was made for ends, unless
    // `context` is gone by then.
    using Watch = std::function<void(QObject *context, std::function<void()> ended)>;

    EditorSendGate() = default;
    explicit EditorSendGate(Check check, Watch watch = {})
        : m_check(std::move(check)), m_watch(std::move(watch))
    {
    }

    bool mayClose(QWidget *editor) const { return !m_check || m_check(editor); }

    // The buttons that send the editor's records: grey for good once the
    // link ends, whatever the editor's own state would enable later.
    void guard(QWidget *editor, std::initializer_list<QWidget *> senders) const
    {
        if (!m_watch)
            return;
        QList<QPointer<QWidget>> buttons;
        for (QWidget *sender : senders)
            if (sender)
                buttons.append(sender);
        m_watch(editor, [buttons]() {
            for (const QPointer<QWidget> &button : buttons)
                if (button)
                    Lock::apply(button);
        });
    }

    // The dialog's sending buttons, as lockSenders finds them, grey for
    // good once the link ends.
    void guardSenders(QWidget *dialog) const
    {
        if (!m_watch)
            return;
        const QPointer<QWidget> target(dialog);
        m_watch(dialog, [target]() {
            if (target)
                lockSenders(target);
        });
    }

    // Greys the buttons of a dialog that would send it: the accepting
    // buttons of its button boxes and its "okButton".
    static void lockSenders(QWidget *dialog)
    {
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
            for (QAbstractButton *button : box->buttons()) {
                const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
                if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole
                    || role == QDialogButtonBox::ApplyRole)
                    Lock::apply(button);
            }
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>(QStringLiteral("okButton")))
            Lock::apply(button);
    }

private:
    // Keeps a button disabled: the editor's own enabling of it is undone.
    class Lock : public QObject
    {
    public:
        static void apply(QWidget *button)
        {
            if (!button->findChild<Lock *>(QString(), Qt::FindDirectChildrenOnly))
                button->installEventFilter(new Lock(button));
            button->setEnabled(false);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::EnabledChange) {
                auto *button = static_cast<QWidget *>(watched);
                if (button->isEnabled())
                    button->setEnabled(false);
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        explicit Lock(QWidget *button) : QObject(button) {}
    };

    Check m_check;
    Watch m_watch;
};
