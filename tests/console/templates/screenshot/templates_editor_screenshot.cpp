// Shows the template editor with the console's default skin over two
// templates made from the skeletons and saves a picture of it.
// Usage: templates_editor_screenshot <output.png>

#include <QRovaneStyle.h>
#include <SkinStore.h>
#include <skin.h>
#include <templateseditor.h>

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using RTemplateEngine::RManager;

namespace {

bool addSkeleton(RManager *manager, const QString &resource, int uid, const QString &fileName)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("self\\.setID\\(\\d+\\)")), QStringLiteral("self.setID(%1)").arg(uid));
    QString error;
    RTemplateEngine::RTemplate *templ = manager->parsePython(text, fileName, true, error, true);
    if (!templ) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    templ->Release();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: templates_editor_screenshot <output.png>");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QApplication::setStyle(new QRovaneStyle);
    QTemporaryDir emptySkins;
    const QList<skin *> skins = SkinStore::loadSkins(emptySkins.path(), &app);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, QStringLiteral("Flat dark")));

    if (!RManager::initializePythonPath(true, QStringLiteral("console"))) {
        qWarning("%s", qPrintable(RManager::initializationError()));
        return 1;
    }
    RManager *global = RManager::allocateClass();
    RManager *working = RManager::allocateClass();
    if (!addSkeleton(global, QStringLiteral(":/Template/Resources/multiframe_template_skeleton.txt"), 3,
                     QStringLiteral("maya_software.py"))
        || !addSkeleton(global, QStringLiteral(":/Template/Resources/singlehost_template_skeleton.txt"), 7,
                        QStringLiteral("shell_script.py")))
        return 1;

    int status = 1;
    {
        templateseditor editor(working, global, [] { return QSet<int>(); }, {});
        editor.setGeometry(30, 30, 760, 560);
        editor.show();
        QTimer::singleShot(900, [&] {
            const QRect area = editor.frameGeometry().adjusted(-20, -20, 20, 20);
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                              area.height());
            status = shot.save(output) ? 0 : 1;
            app.quit();
        });
        app.exec();
    }
    RManager::destroyClass(global);
    RManager::destroyClass(working);
    return status;
}
