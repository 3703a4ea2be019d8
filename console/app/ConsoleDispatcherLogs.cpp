// The dispatcher's own log files, listed, read page by page and removed for
// the logs inspector.
#include "Console.h"

#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <QApplication>

// Each case covers a dispatcher and an activity code pair; any other code returns false, so
// dispatchMessage tries its next handler.
bool Console::handleDispatcherLogMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::DispatcherLogList:
    case Code::ActivityLogList: {
        // Names arrive in batches: each non-empty batch is appended and answered with the same
        // code and the count so far, asking for more. With batches of 3 and 2 names, the replies
        // are "3\n" then "5\n", and the following empty batch emits all five.
        const QStringList names = message.nonEmptyFields();
        if (!names.isEmpty()) {
            dispatcherLogNames.append(names);
            socket->send(message.code, QByteArray::number(dispatcherLogNames.size()) + '\n', 0);
            return true;
        }
        closeWaitDialog();
        emit logsListAvailable(dispatcherLogNames);
        QApplication::restoreOverrideCursor();
        return true;
    }
    case Code::DispatcherLogContent:
    case Code::ActivityLogContent: {
        const QStringList parts = message.nonEmptyFields();
        // A page needs the total, the next offset and the base64 text; anything shorter ends the
        // read and resets the offset.
        if (parts.size() < 3) {
            QApplication::restoreOverrideCursor();
            dispatcherLogOffset = 0;
            return true;
        }
        const long total = parts.at(0).toLong();
        const long next = parts.at(1).toLong();
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // A page whose base64 fails to decode is passed on as empty text.
        const QString content = decoded ? QString::fromUtf8(decoded.decoded) : QString();
        // A nonzero next offset asks for the following page of the stored log name, and the wait
        // cursor stays on.
        if (next != 0) {
            dispatcherLogOffset = next;
            socket->send(message.code,
                         (dispatcherLogName + QLatin1Char('\n') + QString::number(next)
                          + QLatin1Char('\n'))
                             .toUtf8(),
                         0);
            emit logContent(total, next, content);
        } else if (!content.isEmpty()) {
            // The last page still carries text: it is shown, not dropped.
            emit logContent(total, next, content);
            QApplication::restoreOverrideCursor();
        }
        return true;
    }
    case Code::DispatcherLogRemove:
    case Code::ActivityLogRemove: {
        const QStringList parts = message.nonEmptyFields();
        // An empty removal reply only restores the cursor; otherwise its first field names the
        // removed log.
        if (parts.isEmpty())
            QApplication::restoreOverrideCursor();
        else
            emit logRemoved(parts.first());
        return true;
    }
    case Code::DispatcherLogUnreadable: {
        const QStringList parts = message.nonEmptyFields();
        if (!parts.isEmpty())
            emit invalidLog(parts.first());
        return true;
    }
    default:
        return false;
    }
}
