#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QObject;
class QWidget;

// The console's questions and reports to its user, all titled "Rovane"
// with the release number and shown in skinned boxes. A handler can stand
// in for the user (tests, scripted runs); it receives the kind, the text and the buttons
// and returns the pressed button.
namespace ConsoleMessages {

enum class Kind { Warning, Question, Critical, Information, TextInput };

using Handler = std::function<int(Kind kind, const QString &text,
                                  QMessageBox::StandardButtons buttons)>;
// For text input: return false to cancel, else fill the answer.
using TextHandler = std::function<bool(const QString &label, const QString &proposed,
                                       QString &answer)>;

void setHandler(Handler handler);
void setTextHandler(TextHandler handler);

QString title();

int warning(QWidget *parent, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
int question(QWidget *parent, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);
int critical(QWidget *parent, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok);
int information(QWidget *parent, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Asks for one line of text; ok tells whether the user confirmed.
QString getText(QWidget *parent, const QString &label, const QString &text, bool *ok);

// True while one of these boxes or text inputs is open: each runs an event
// loop of its own.
bool isBoxOpen();
// Runs the action from the event loop once no box is open (soon, when none
// is), unless the context is gone by then.
void whenNoBoxOpen(QObject *context, std::function<void()> action);

} // namespace ConsoleMessages
