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
    // link ends, whatever the editor's own state would enable later. An
    // editor guarded again (refilled from a new link) takes this gate
    // whole: what an earlier gate greyed or still watches is let go.
    void guard(QWidget *editor, std::initializer_list<QWidget *> senders) const
    {
        releaseEarlierGates(editor);
        if (!m_watch)
            return;
        QList<QPointer<QWidget>> buttons;
        for (QWidget *sender : senders)
            if (sender)
                buttons.append(sender);
        m_watch(newWatch(editor), [buttons]() {
            for (const QPointer<QWidget> &button : buttons)
                if (button)
                    Lock::apply(button);
        });
    }

    // The dialog's sending buttons, as lockSenders finds them, grey for
    // good once the link ends; as guard, it replaces an earlier gate.
    void guardSenders(QWidget *dialog) const
    {
        releaseEarlierGates(dialog);
        if (!m_watch)
            return;
        const QPointer<QWidget> target(dialog);
        m_watch(newWatch(dialog), [target]() {
            if (target)
                lockSenders(target);
        });
    }

    // Greys the buttons of a dialog that would send it: the accepting
    // buttons of its button boxes, its "okButton" and a question's
    // "yesButton".
    static void lockSenders(QWidget *dialog)
    {
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
            for (QAbstractButton *button : box->buttons()) {
                const QDialogButtonBox::ButtonRole role = box->buttonRole(button);
                if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole
                    || role == QDialogButtonBox::ApplyRole)
                    Lock::apply(button);
            }
        for (const QString &name : {QStringLiteral("okButton"), QStringLiteral("yesButton")})
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>(name))
                Lock::apply(button);
    }

private:
    static constexpr const char *WatchName = "sendGateWatch";

    // One gate's watch over an editor: deleting it ends the watch.
    static QObject *newWatch(QWidget *editor)
    {
        auto *watch = new QObject(editor);
        watch->setObjectName(QLatin1String(WatchName));
        return watch;
    }

    static void releaseEarlierGates(QWidget *editor)
    {
        for (QObject *watch : editor->findChildren<QObject *>(QLatin1String(WatchName), Qt::FindDirectChildrenOnly))
            delete watch;
        for (QWidget *button : editor->findChildren<QWidget *>())
            Lock::release(button);
    }

    // Keeps a button disabled: the editor's own enabling of it is undone,
    // and remembered for a gate that replaces this one (the editors reused
    // across links never turn their OK off themselves).
    class Lock : public QObject
    {
    public:
        static void apply(QWidget *button)
        {
            Lock *lock = of(button);
            if (!lock) {
                lock = new Lock(button);
                button->installEventFilter(lock);
            }
            lock->hold(button);
        }

        // The button as the editor last set it.
        static void release(QWidget *button)
        {
            Lock *lock = of(button);
            if (!lock)
                return;
            const bool wanted = lock->m_wanted;
            delete lock;
            button->setEnabled(wanted);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::EnabledChange && !m_holding) {
                auto *button = static_cast<QWidget *>(watched);
                m_wanted = !button->testAttribute(Qt::WA_ForceDisabled);
                if (button->isEnabled())
                    hold(button);
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        explicit Lock(QWidget *button)
            : QObject(button), m_wanted(!button->testAttribute(Qt::WA_ForceDisabled))
        {
            setObjectName(QLatin1String(LockName));
        }

        static Lock *of(QWidget *button)
        {
            for (QObject *child : button->children())
                if (child->objectName() == QLatin1String(LockName))
                    return static_cast<Lock *>(child);
            return nullptr;
        }

        void hold(QWidget *button)
        {
            m_holding = true;
            button->setEnabled(false);
            m_holding = false;
        }

        static constexpr const char *LockName = "sendGateLock";
        bool m_wanted;
        bool m_holding = false;
    };

    Check m_check;
    Watch m_watch;
};
