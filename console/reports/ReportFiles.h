#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

// File handling the exports and imports of the reports share: the folder
// each file dialog remembers in the console settings under
// "fileSelectorsCaches/" + key, extensions, safe writing and HTML cells.
namespace ReportFiles {

QString lastFolder(const QString &key);
// The chosen path itself when it names a folder, else the folder holding it.
void rememberFolder(const QString &key, const QString &chosen);
// "Choose a filename..." (save) and "Pick a file..." (open) dialogs that
// start in the key's folder. Empty when cancelled; otherwise the new folder
// is remembered at once, whatever happens to the file afterwards.
QString askSaveFileName(QWidget *parent, const QString &key, const QString &filter);
QString askOpenFileName(QWidget *parent, const QString &key, const QString &filter);
// How an export's extension joins the name the user chose.
enum class AddExtension {
    // Unless the name's last characters are the extension (case-sensitive).
    UnlessItEndsWithIt,
    // Only to a name that has no extension: "run.log" stays as typed.
    ToABareName
};
QString withExtension(const QString &name, const QString &extension,
                      AddExtension rule = AddExtension::UnlessItEndsWithIt);
// Text as the content of an HTML cell: markup characters escaped.
QString htmlCell(const QString &text);

enum class WriteResult { Written, NotOpened, NotWritten };
// Writes the file in text mode through a temporary file that replaces it
// only once everything was written, so a failed write never leaves half a
// file in place of the old one. `write` answers false when it failed;
// `error` receives the file's error text.
WriteResult writeTextFile(const QString &name, const std::function<bool(QIODevice &)> &write,
                          QString *error);

struct Export
{
    QString name; // empty when the user cancelled
    WriteResult result = WriteResult::Written;
    QString error;
    bool failed() const { return !name.isEmpty() && result != WriteResult::Written; }
};
// Asks for a file name (the extension added by the rule) and writes it
// under the wait cursor; telling a failure is the caller's.
Export exportTextFile(QWidget *parent, const QString &key, const QString &filter,
                      const QString &extension, AddExtension rule,
                      const std::function<bool(QIODevice &)> &write);
// The same, the extension added unless the name ends with it, with a
// failure told in a warning box.
void exportTextFileOrWarn(QWidget *parent, const QString &key, const QString &filter,
                          const QString &extension, const std::function<bool(QIODevice &)> &write);

} // namespace ReportFiles

// The wait cursor over the whole application from construction until
// restore() or destruction, whichever comes first: no path out of an export
// leaves it set.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    void restore();

private:
    bool m_set = true;
};
