// The boxes the console asks and tells through, opened as the program opens
// them, in every built-in skin: a skinned message box, a skinned input box,
// the plain critical box a template error shows, the file and colour
// dialogs. Each takes the skin: its texts read on its ground, in the skin's
// letters.
#include <BuiltInSkinScope.h>
#include <NextModal.h>
#include <ReadableTexts.h>
#include <TestProfile.h>

#include <QSkinnedInputDialog.h>
#include <QSkinnedMessageBox.h>

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <functional>

namespace {

// How a box is opened, as the program opens it; each runs its own loop
// until the box is answered.
using Opening = std::function<void(QWidget *parent)>;

Opening opening(const QString &kind)
{
    const QString text = QStringLiteral("The dispatcher refused the change of 3 jobs.");
    if (kind == QLatin1String("skinned message box"))
        return [text](QWidget *parent) { QSkinnedMessageBox::warning(parent, QStringLiteral("Rovane"), text); };
    if (kind == QLatin1String("skinned input box"))
        return [](QWidget *parent) {
            QSkinnedInputDialog::getText(parent, QStringLiteral("Rename"), QStringLiteral("New name:"));
        };
    if (kind == QLatin1String("plain critical box"))
        return [text](QWidget *parent) { QMessageBox::critical(parent, QStringLiteral("Rovane"), text); };
    if (kind == QLatin1String("file dialog"))
        return [](QWidget *parent) {
            QFileDialog::getOpenFileName(parent, QStringLiteral("Pick a file..."), QDir::tempPath());
        };
    return [](QWidget *parent) {
        QColorDialog::getColor(Qt::red, parent);
    };
}

// The letters a text is drawn in, as a user tells them apart.
QString letters(const QWidget *widget)
{
    const QFontInfo info(widget->font());
    return QStringLiteral("%1 %2 px").arg(info.family()).arg(info.pixelSize());
}

} // namespace

class tst_E2eBoxes : public QObject
{
    Q_OBJECT

private slots:
    void boxesTakeTheSkin_data();
    void boxesTakeTheSkin();
};

void tst_E2eBoxes::boxesTakeTheSkin_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("kind");
    for (const QString &skin : BuiltInSkinScope::names())
        for (const char *kind :
             {"skinned message box", "skinned input box", "plain critical box", "file dialog", "colour dialog"})
            QTest::addRow("%s, %s", qPrintable(skin), kind) << skin << QString::fromLatin1(kind);
}

void tst_E2eBoxes::boxesTakeTheSkin()
{
    QFETCH(QString, skin);
    QFETCH(QString, kind);
    const BuiltInSkinScope scope(skin);
    // The window the box belongs to, and a caption in it as the skin shows
    // its texts.
    QWidget owner;
    auto *caption = new QLabel(QStringLiteral("Queue"), &owner);
    owner.resize(400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner, TestWaits::ConditionMs));

    QStringList faults;
    bool looked = false;
    onNextModal<QWidget>([&](QWidget *box) {
        if (QTest::qWaitForWindowExposed(box, TestWaits::ConditionMs)) {
            faults << ReadableTexts::faults(box);
            for (QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().trimmed().isEmpty())
                    continue;
                if (letters(label) != letters(caption))
                    faults << QStringLiteral("'%1' in %2, the skin's texts in %3")
                                  .arg(label->text().left(30), letters(label), letters(caption));
            }
        } else {
            faults << QStringLiteral("the box never showed");
        }
        looked = true;
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
        else
            box->close();
    });
    opening(kind)(&owner);
    QVERIFY(looked);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

ROVANE_TEST_MAIN(tst_E2eBoxes)
#include "tst_e2e_boxes.moc"
