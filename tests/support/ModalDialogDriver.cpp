#include "ModalDialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace {
QString plainText(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}
} // namespace

ModalDialogDriver::ModalDialogDriver(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDialogDriver::poll);
    m_timer.start();
}

ModalDialogDriver &ModalDialogDriver::pressButton(const QString &buttonText)
{
    m_actions.append({Kind::Press, QString(), buttonText});
    return *this;
}

ModalDialogDriver &ModalDialogDriver::typeText(const QString &text, const QString &buttonText)
{
    m_actions.append({Kind::Type, text, buttonText});
    return *this;
}

ModalDialogDriver &ModalDialogDriver::closeDialog()
{
    m_actions.append({Kind::Close, QString(), QString()});
    return *this;
}

bool ModalDialogDriver::waitUntilDone(int timeoutMs)
{
    return QTest::qWaitFor([this] { return pendingActions() == 0; }, timeoutMs);
}

void ModalDialogDriver::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) {
        m_lastHandled = nullptr; // a dialog shown again later is a new one
        return;
    }
    // The dialog just answered may still be on the modal stack for a moment.
    if (dialog == m_lastHandled)
        return;
    if (m_ignored.contains(QString::fromLatin1(dialog->metaObject()->className()))) {
        m_lastHandled = dialog;
        m_seen.append(describe(dialog));
        return;
    }
    // A person answers a dialog once it has the focus: typed into before,
    // a file dialog's completion still acts as if its line edit were not
    // being typed in. A dialog the window system never gives the focus is
    // answered all the same, and reported.
    if (!dialog->isActiveWindow()) {
        if (m_waitingFor != dialog) {
            m_waitingFor = dialog;
            m_waitingSince.start();
        }
        if (m_waitingSince.elapsed() < FocusWaitMs)
            return;
        m_errors.append(QStringLiteral("never given the focus: %1").arg(describe(dialog)));
    }
    m_waitingFor = nullptr;
    m_lastHandled = dialog;
    m_seen.append(describe(dialog));

    if (m_actions.isEmpty()) {
        if (!m_closeUnexpected)
            return;
        m_errors.append(QStringLiteral("unexpected dialog: %1").arg(m_seen.last()));
        dismiss(dialog);
        return;
    }
    // Applied once this poll has returned: a dialog the action opens runs
    // its own loop inside it, and the timer does not fire again while its
    // slot is still running.
    const Action action = m_actions.takeFirst();
    const QPointer<QWidget> answered = dialog;
    ++m_queued;
    QMetaObject::invokeMethod(
        this,
        [this, answered, action] {
            --m_queued;
            if (answered && answered->isVisible())
                apply(answered, action);
            else
                m_errors.append(QStringLiteral("closed before it was answered: %1").arg(m_seen.last()));
        },
        Qt::QueuedConnection);
}

void ModalDialogDriver::apply(QWidget *dialog, const Action &action)
{
    switch (action.kind) {
    case Kind::Press:
        if (!press(dialog, action.button)) {
            m_errors.append(QStringLiteral("no button \"%1\" in %2").arg(action.button, m_seen.last()));
            dismiss(dialog);
        }
        return;
    case Kind::Type: {
        QLineEdit *edit = qobject_cast<QLineEdit *>(dialog->focusWidget());
        if (!edit || !edit->isVisible()) {
            edit = nullptr;
            const auto edits = dialog->findChildren<QLineEdit *>();
            for (QLineEdit *candidate : edits) {
                if (candidate->isVisible() && candidate->isEnabled()) {
                    edit = candidate;
                    break;
                }
            }
        }
        if (!edit) {
            m_errors.append(QStringLiteral("no line edit in %1").arg(m_seen.last()));
            dismiss(dialog);
            return;
        }
        edit->selectAll();
        QTest::keyClicks(edit, action.text);
        if (edit->text() != action.text)
            edit->setText(action.text); // completers or validators may have got in the way
        if (action.button.isEmpty())
            accept(dialog);
        else if (!press(dialog, action.button)) {
            m_errors.append(QStringLiteral("no button \"%1\" in %2").arg(action.button, m_seen.last()));
            dismiss(dialog);
        }
        return;
    }
    case Kind::Close:
        dialog->close();
        return;
    }
}

bool ModalDialogDriver::press(QWidget *dialog, const QString &buttonText)
{
    const QString wanted = plainText(buttonText);
    const auto buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (!button->isVisible() || !button->isEnabled())
            continue;
        if (plainText(button->text()).compare(wanted, Qt::CaseInsensitive) == 0) {
            button->click();
            return true;
        }
    }
    return false;
}

void ModalDialogDriver::accept(QWidget *dialog)
{
    // Prefer the accepting button of a button box, as a person pressing Enter.
    const auto boxes = dialog->findChildren<QDialogButtonBox *>();
    for (QDialogButtonBox *box : boxes) {
        for (QAbstractButton *button : box->buttons()) {
            const auto role = box->buttonRole(button);
            if ((role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)
                && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    if (auto *plain = qobject_cast<QDialog *>(dialog))
        plain->accept();
    else
        dialog->close();
}

void ModalDialogDriver::dismiss(QWidget *dialog)
{
    // A message box without an escape button ignores closing; the test must
    // not hang on it all the same.
    dialog->close();
    if (auto *plain = qobject_cast<QDialog *>(dialog); plain && plain->isVisible())
        plain->reject();
    if (dialog->isVisible())
        dialog->hide();
}

QString ModalDialogDriver::describe(QWidget *dialog)
{
    QStringList parts{dialog->windowTitle()};
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        parts.append(box->text());
    } else {
        const auto labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            if (label->isVisible() && !label->text().isEmpty())
                parts.append(label->text());
        }
    }
    return parts.join(QStringLiteral(" | "));
}
