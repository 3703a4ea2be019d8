#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace RTemplateEngine {
class RManager;
}
class templatesModel;

// The Python of a test template: class T with its id, name and logic (an
// RTemplateAPI constant such as kTemplateMultiframe), then `body`, the rest
// of its constructor and its methods indented as in the class, and its
// installation in the manager. A line break that opens the body is dropped,
// so that a raw string can start on a line of its own.
QString testTemplateSource(int id, const QString &name, const QString &logic, QString body);

// A template manager of the test's own, filled from Python texts, and the
// templates model over it: what the submission views are built on.
struct SubmissionTestTemplates
{
    RTemplateEngine::RManager *manager = nullptr;
    templatesModel *model = nullptr;

    // Starts the embedded Python, makes the manager with the templates
    // (file name, text) and the model; false with the reason.
    bool load(const QList<QPair<QString, QString>> &sources, QString *error);
    // The model, then the manager.
    void unload();
};
