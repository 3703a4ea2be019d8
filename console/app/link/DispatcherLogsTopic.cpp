/*
 * Runs the dispatcher log requests and reads their paged replies. Each request records what it is
 * waiting for: `m_listCode` for a list, `m_name` and `m_offset` for a file being read. `handle`
 * checks those records against each reply and answers it to ask for the next page. Results reach
 * the logs inspector through the link's signals. `linkEnded` drops any half-received state.
 */
#include "DispatcherLogsTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <remote/logsInspector.h>

#include <QApplication>

DispatcherLogsTopic::DispatcherLogsTopic(DispatcherLink &link, Console &console)
    : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    // All seven codes, whether service or activity logs, go to the one `handle` switch.
    link.route({Code::DispatcherLogList, Code::ActivityLogList, Code::DispatcherLogContent,
                Code::ActivityLogContent, Code::DispatcherLogRemove, Code::ActivityLogRemove,
                Code::DispatcherLogUnreadable},
               [this](const DispatcherMessage &message) { handle(message); });
}

void DispatcherLogsTopic::requestList(int code)
{
    // Names left from an earlier list are dropped before the new one starts. `m_listCode` is set
    // only once the send succeeds, so pages that arrive for a refused request are ignored.
    m_names.clear();
    m_listCode = 0;
    // Without a link no reply would ever close the wait dialog.
    if (m_link.sendRequest(code, QByteArrayLiteral("0\n"))) {
        m_listCode = code;
        m_console.showWaitDialog(tr("Requesting logs list from the Dispatcher service..."), false,
                                 m_console.remoteLogs());
    }
}

void DispatcherLogsTopic::requestLog(int code, const QString &name)
{
    m_name = name;
    m_offset = 0;
    // The file is asked for from offset 0; later pages give their own offset.
    if (m_link.sendRequest(code, QStringLiteral("%1\n0\n").arg(name).toUtf8()))
        setWaitCursor();
}

void DispatcherLogsTopic::removeLog(int code, const QString &name)
{
    m_name = name;
    if (m_link.sendRequest(code, name.toUtf8()))
        setWaitCursor();
}

// One wait cursor for the request waiting for its reply.
void DispatcherLogsTopic::setWaitCursor()
{
    // The override cursor stacks, so the flag makes sure it is pushed once and restored once.
    if (m_waitCursor)
        return;
    m_waitCursor = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void DispatcherLogsTopic::clearWaitCursor()
{
    if (!m_waitCursor)
        return;
    m_waitCursor = false;
    QApplication::restoreOverrideCursor();
}

// No reply comes on an ended link.
void DispatcherLogsTopic::linkEnded()
{
    clearWaitCursor();
    m_offset = 0;
    m_listCode = 0;
    m_names.clear();
}

void DispatcherLogsTopic::requestDispatcherLogs()
{
    requestList(MessageCode::DispatcherLogList);
}

void DispatcherLogsTopic::requestDispatcherActivityLogs()
{
    requestList(MessageCode::ActivityLogList);
}

void DispatcherLogsTopic::requestDispatcherLog(const QString &name)
{
    requestLog(MessageCode::DispatcherLogContent, name);
}

void DispatcherLogsTopic::requestDispatcherActivityLog(const QString &name)
{
    requestLog(MessageCode::ActivityLogContent, name);
}

void DispatcherLogsTopic::removeDispatcherLog(const QString &name)
{
    removeLog(MessageCode::DispatcherLogRemove, name);
}

void DispatcherLogsTopic::removeDispatcherActivityLog(const QString &name)
{
    removeLog(MessageCode::ActivityLogRemove, name);
}

// Pages come only for the list asked for, and no further than the bound:
// past it the list ends as if the last page had come.
void DispatcherLogsTopic::takeListPage(const DispatcherMessage &message)
{
    if (message.code != m_listCode)
        return;
    const QStringList names = message.nonEmptyFields();
    // For example, with 99990 names held and a page of 20, room is 10. Only 10 are kept and the
    // list ends. With 0 held, a page of 5 is kept and acknowledged with "5".
    const int room = MaxLogNames - m_names.size();
    m_names.append(names.mid(0, room));
    // An empty page, or one that fills or overflows the room, ends the list.
    if (!names.isEmpty() && names.size() < room) {
        reply(message.code, QByteArray::number(m_names.size()) + '\n');
        return;
    }
    m_listCode = 0;
    // The names are copied out before `m_names` is cleared, so the signal carries them.
    const QStringList list = m_names;
    m_names.clear();
    m_console.closeWaitDialog();
    emit m_link.logsListAvailable(list);
    clearWaitCursor();
}

void DispatcherLogsTopic::handle(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::DispatcherLogList:
    case Code::ActivityLogList:
        takeListPage(message);
        return;
    case Code::DispatcherLogContent:
    case Code::ActivityLogContent: {
        const QStringList parts = message.nonEmptyFields();
        // Empty fields are dropped, so a page without text also falls here and ends the read.
        if (parts.size() < 3) {
            clearWaitCursor();
            m_offset = 0;
            return;
        }
        const long total = parts.at(0).toLong();
        const long next = parts.at(1).toLong();
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Text that is not valid base64 is treated as an empty page.
        const QString content = decoded ? QString::fromUtf8(decoded.decoded) : QString();
        if (next != 0) {
            // A nonzero next offset asks for the following page of the same file from that offset.
            m_offset = next;
            reply(message.code,
                  (m_name + QLatin1Char('\n') + QString::number(next) + QLatin1Char('\n'))
                      .toUtf8());
            emit m_link.logContent(total, next, content);
        } else {
            // The last page still carries text: it is shown, not dropped.
            if (!content.isEmpty())
                emit m_link.logContent(total, next, content);
            clearWaitCursor();
        }
        return;
    }
    case Code::DispatcherLogRemove:
    case Code::ActivityLogRemove: {
        const QStringList parts = message.nonEmptyFields();
        // An empty reply ends the wait; a named one is reported through `logRemoved`.
        if (parts.isEmpty())
            clearWaitCursor();
        else
            emit m_link.logRemoved(parts.first());
        return;
    }
    case Code::DispatcherLogUnreadable: {
        const QStringList parts = message.nonEmptyFields();
        if (!parts.isEmpty())
            emit m_link.invalidLog(parts.first());
        return;
    }
    default:
        return;
    }
}
