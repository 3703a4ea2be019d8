// Shows the time rule editor as Add rule opens it, its Rule type list
// dropped down, and saves a picture of the screen around it.
// Usage: time_rule_screenshot <output.png> [skin name]

#include <dialogs/nodeSettingsEditors.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: time_rule_screenshot <output.png> [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    Screenshot::applySkin(app, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Flat dark"));

    Screenshot::Backdrop backdrop;
    RClientLib::RTimeRule rule;
    editTimeRule editor;
    editor.setRule(&rule);
    QComboBox *type = editor.findChild<QComboBox *>();
    type->setCurrentIndex(1);
    editor.move(24, 24);
    editor.show();
    QTimer::singleShot(400, type, [type] { type->showPopup(); });
    return Screenshot::grabAfter(app, 900, QRect(0, 0, 360, 360), output);
}
