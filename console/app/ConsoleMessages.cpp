#include "ConsoleMessages.h"

#include "QSkinnedInputDialog.h"
#include "QSkinnedMessageBox.h"

namespace ConsoleMessages {

namespace {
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

int show(Kind kind, QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    if (handler())
        return handler()(kind, text, buttons);
    switch (kind) {
    case Kind::Warning:
        return QSkinnedMessageBox::warning(parent, title(), text, buttons);
    case Kind::Question:
        return QSkinnedMessageBox::question(parent, title(), text, buttons);
    case Kind::Critical:
        return QSkinnedMessageBox::critical(parent, title(), text, buttons);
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
    return QStringLiteral("Rovane 8.6.11");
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

QString getText(QWidget *parent, const QString &label, const QString &text, bool *ok)
{
    if (textHandler()) {
        QString answer;
        const bool confirmed = textHandler()(label, text, answer);
        if (ok)
            *ok = confirmed;
        return confirmed ? answer : QString();
    }
    return QSkinnedInputDialog::getText(parent, title(), label, QLineEdit::Normal, text, ok);
}

} // namespace ConsoleMessages
