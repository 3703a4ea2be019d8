/*
 * Routes every message box and text prompt through one place: an installed handler answers in
 * place of a dialog, otherwise a skinned box titled by title() is shown. Each call is counted as
 * open for its whole duration through the OpenBox guard. whenNoBoxOpen defers actions until that
 * count falls back to zero, parking them again if a box has opened by the time they run.
 */
#include "ConsoleMessages.h"

#include <widgets/RovaneTexts.h>

#include "QSkinnedInputDialog.h"
#include "QSkinnedMessageBox.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace ConsoleMessages {

namespace {
// Function-local statics are built on first use, so the handlers and the counter exist whenever
// any code calls in.
Handler &handler()
{
    static Handler h;
    return h;
}

TextHandler &textHandler()
{
    static TextHandler h;
    return h;
}

struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> action;
};

// Nesting depth: a box opened from inside another box's event loop raises it to 2.
int &openBoxes()
{
    static int count = 0;
    return count;
}

QList<Waiting> &waiting()
{
    static QList<Waiting> list;
    return list;
}

// Counts the box as open for as long as it runs; the actions that waited
// for the last one to close go to the event loop.
class OpenBox
{
public:
    OpenBox() { ++openBoxes(); }
    ~OpenBox()
    {
        // Only the close of the outermost box releases the waiting list.
        if (--openBoxes() > 0)
            return;
        // Moved out before the loop, so entries parked while these are rescheduled go to a fresh
        // list.
        const QList<Waiting> ready = std::exchange(waiting(), {});
        for (const Waiting &entry : ready) {
            // Entries whose context was destroyed meanwhile are dropped; the rest are scheduled
            // again from the event loop instead of being run inside this destructor.
            if (entry.context)
                whenNoBoxOpen(entry.context, entry.action);
        }
    }
    OpenBox(const OpenBox &) = delete;
    OpenBox &operator=(const OpenBox &) = delete;
};

int show(Kind kind, QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    // Counted also when a handler answers, so whenNoBoxOpen behaves the same under a test handler.
    const OpenBox open;
    if (handler())
        return handler()(kind, text, buttons);
    switch (kind) {
    case Kind::Warning:
        return QSkinnedMessageBox::warning(parent, title(), text, buttons);
    case Kind::Question:
        return QSkinnedMessageBox::question(parent, title(), text, buttons);
    case Kind::Critical:
        return QSkinnedMessageBox::critical(parent, title(), text, buttons);
    // Information and any other kind, TextInput included, show an information box.
    default:
        return QSkinnedMessageBox::information(parent, title(), text, buttons);
    }
}
} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

void setTextHandler(TextHandler h)
{
    textHandler() = std::move(h);
}

QString title()
{
    return RovaneTexts::title();
}

int warning(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(Kind::Warning, parent, text, buttons);
}

int question(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(Kind::Question, parent, text, buttons);
}

int critical(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(Kind::Critical, parent, text, buttons);
}

int information(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(Kind::Information, parent, text, buttons);
}

bool isBoxOpen()
{
    return openBoxes() > 0;
}

void whenNoBoxOpen(QObject *context, std::function<void()> action)
{
    // Zero-delay timer with context as receiver: the lambda runs from the event loop, and Qt drops
    // it if context is destroyed first.
    QTimer::singleShot(0, context, [context, action = std::move(action)]() {
        // A box opened since: wait for it too.
        if (isBoxOpen())
            waiting().append({QPointer<QObject>(context), action});
        else
            action();
    });
}

QString getText(QWidget *parent, const QString &label, const QString &text, bool *ok)
{
    const OpenBox open;
    if (textHandler()) {
        QString answer;
        const bool confirmed = textHandler()(label, text, answer);
        if (ok)
            *ok = confirmed;
        // A cancel returns an empty string even if the handler filled the answer.
        return confirmed ? answer : QString();
    }
    return QSkinnedInputDialog::getText(parent, title(), label, QLineEdit::Normal, text, ok);
}

} // namespace ConsoleMessages
