#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace RTemplateEngine {
class RManager;
}

// Parses the job templates of a folder into the template manager at
// start-up. A file that does not parse is moved into the folder's ".invalid"
// subfolder so that it stops failing at every start. Parsing runs a
// template's code: a template that others could have changed is left out.
class TemplatesFolder
{
public:
    struct Result
    {
        QStringList loaded;
        QStringList unreadable;
        QStringList invalid; // moved (or, when the move failed, left) aside
        QStringList untrusted; // others could change them or their folders
    };

    // progress receives each entry name before it is read.
    static Result load(RTemplateEngine::RManager &manager, const QString &folder,
                       QWidget *parent, const std::function<void(const QString &)> &progress = {});

    // Why a templates folder named on the command line may not be used: the
    // console runs the Python in it, so no one but the user (or root) may
    // change it or the folders above it. Empty when it may be used; one
    // that does not exist yet is judged by the folders that will hold it
    // (the console makes it writable by its owner only).
    static QString commandLineRefusal(const QString &folder);

    // Runs "console.py" of the program's folder when it is there and not
    // empty; false with the error text when running failed.
    static bool runStartupScript(RTemplateEngine::RManager &manager, const QString &programFolder,
                                 QString *error);
};
