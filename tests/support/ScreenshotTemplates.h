#pragma once

// For the picture programs that show templates: templates made from the
// skeletons among the resources.

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace Screenshot {

// Adds to `manager` the skeleton at `resource` under the UID and, when one
// is given, the name; false, with a warning, when it cannot.
inline bool addSkeleton(RTemplateEngine::RManager *manager, const QString &resource, int uid,
                        const QString &fileName, const QString &name = QString())
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("self\\.setID\\(\\d+\\)")),
                 QStringLiteral("self.setID(%1)").arg(uid));
    if (!name.isEmpty())
        text.replace(QRegularExpression(QStringLiteral("self\\.setName\\(\"[^\"]*\"\\)")),
                     QStringLiteral("self.setName(\"%1\")").arg(name));
    QString error;
    RTemplateEngine::RTemplate *templ = manager->parsePython(text, fileName, true, error, true);
    if (!templ) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    templ->Release();
    return true;
}

} // namespace Screenshot
