#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The seven notification mail templates of the dispatcher, always in this
// order: job success, job error, job requeued, chunk success, chunk error,
// logs, log entry. They carry tags written %ATTR(name) that the dispatcher
// fills in when it builds a mail.
namespace MailTemplates {

constexpr int Count = 7;

// The names shown in the editor's choice, in template order.
QStringList names();

// The built-in text of a template (index 0..6; any other index means 0).
QString defaultText(int index);

// Base64 of the record <-> text. Decoding skips what is not base64.
QString decode(const QByteArray &base64);
QByteArray encode(const QString &text);

// What is wrong with a template's tags, one sentence each: a tag left open
// or a tag without a valid name. The dispatcher would mail such a tag as it
// stands. Empty when the text is fine.
QStringList problems(int index, const QString &text);

} // namespace MailTemplates
