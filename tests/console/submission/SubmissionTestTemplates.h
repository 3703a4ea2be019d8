#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace RTemplateEngine {
class RManager;
}
class templatesModel;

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
