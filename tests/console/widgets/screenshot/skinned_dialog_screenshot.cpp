// Shows a skinned dialog with a chosen built-in skin and saves a picture of
// the screen around it.
// Usage: skinned_dialog_screenshot <output.png> [skin name]

#include <QSkinnedDialog.h>
#include <skin.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

class SampleDialog : public QSkinnedDialog
{
public:
    SampleDialog()
        : QSkinnedDialog(nullptr, Qt::WindowFlags(), true)
    {
        innerDialog->setWindowTitle(QStringLiteral("Add a new folder"));
        auto *layout = new QVBoxLayout(innerDialog);
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Folder name:"), new QLineEdit(QStringLiteral("Untitled"), innerDialog));
        auto *pool = new QComboBox(innerDialog);
        pool->addItems({QStringLiteral("Default pool"), QStringLiteral("Lighting")});
        form->addRow(QStringLiteral("Pool:"), pool);
        auto *check = new QCheckBox(QStringLiteral("Paused on submission"), innerDialog);
        check->setChecked(true);
        form->addRow(QString(), check);
        auto *progress = new QProgressBar(innerDialog);
        progress->setValue(62);
        progress->setTextVisible(false);
        form->addRow(QStringLiteral("Upload:"), progress);
        layout->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        setDefaultSizeButtonVisible(true);
        setRefreshButtonVisible(true);
        applySkin();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: skinned_dialog_screenshot <output.png> [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString skinName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Flat dark");

    if (Screenshot::applySkin(app, skinName)->name != skinName) {
        qWarning("no skin named %s", qPrintable(skinName));
        return 2;
    }

    // A plain grey window behind the dialog plays the desktop.
    Screenshot::Backdrop backdrop;

    SampleDialog dialog;
    dialog.setGeometry(40, 40, 380, 210);
    dialog.show();

    return Screenshot::grabWindowAfter(app, dialog, 800, 24, output);
}
