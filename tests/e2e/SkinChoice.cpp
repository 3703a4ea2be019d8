/*
 * Drives the Preferences dialog with real input to choose a skin. It finds the toolbar button for
 * the filePreferences action and clicks it, and a 50 ms poll picks the skin and presses OK once
 * the dialog is up. The poll and the final wait share the answered flag and the error text. An
 * empty result means success.
 */
#include "SkinChoice.h"

#include "E2eFixture.h"
#include "TestWaits.h"
#include "UserInput.h"

#include <Console.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

} // namespace

QString SkinChoice::choose(Console *console, const QString &skinName)
{
    QWidget *button = nullptr;
    // When several toolbars show the action, the last one found is used.
    for (QToolBar *bar : console->findChildren<QToolBar *>()) {
        if (QWidget *found = bar->widgetForAction(console->action(QStringLiteral("filePreferences"))))
            button = found;
    }
    if (!button)
        return QStringLiteral("no Preferences button on the toolbar");
    // Preferences runs modal: its answer comes from the event loop it runs.
    QString error;
    bool answered = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *dialog = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->inherits("preferencesDialog"))
                dialog = window;
        if (!dialog)
            return;
        poll.stop();
        answered = true;
        auto *skins = dialog->findChild<QComboBox *>(QStringLiteral("skinsCombo"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        // A dialog missing the combo, the OK button or the skin is closed, not left up, so the
        // wait below can still end.
        if (!UserInput::standStill(dialog, Timeout) || !skins || !ok || skins->findText(skinName) < 0) {
            error = QStringLiteral("no skin %1 in Preferences").arg(skinName);
            UserInput::closeWindow(dialog);
            return;
        }
        skins->setCurrentIndex(skins->findText(skinName));
        UserInput::click(ok);
    });
    poll.start();
    // The click goes through the event loop after the poll has started, so the poll still runs
    // while the dialog is modal.
    QTimer::singleShot(0, button, [button] { UserInput::click(button); });
    // Success needs the poll to have seen the dialog and no modal window to remain up.
    if (!E2eFixture::waitFor([&] { return answered && !UserInput::modalWindowUp(); }, Timeout))
        return QStringLiteral("Preferences did not open, or stayed open");
    return error;
}
