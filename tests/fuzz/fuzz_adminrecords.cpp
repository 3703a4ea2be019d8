// The records of the administration as the console reads them from the
// dispatcher: the directory settings, users and groups of the accounts
// exchange, the replies to a directory update, the pools' records into the
// pools model, and the dispatcher's configuration record. A user or group
// the console took in goes back on an upload as a record that reads to the
// same account.
//
// Input: frames of one byte choosing the code, two bytes of length
// (little-endian) and the payload.
#include "FuzzTarget.h"

#include <admin/accountsPayloads.h>
#include <admin/poolsModel.h>

#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RUser.h>
#include <rnet/DispatcherMessageCodes.h>

namespace {

namespace Code = MessageCode;

// Codes the console reads, and two of its own for the pools' records and
// the configuration record.
constexpr int PoolRecord = -1;
constexpr int ConfigurationRecord = -2;
const int Codes[] = {Code::AccountsConfig,        Code::UsersBegin,   Code::UsersItem,
                     Code::UsersEnd,              Code::GroupsBegin,  Code::GroupsItem,
                     Code::GroupsEnd,             Code::DirectoryUpdateResult, Code::DirectoryUpdateRunning,
                     Code::DirectoryUpdateNoPrivileges, Code::UsersAck, Code::GroupsAck,
                     Code::UsersUploadReady,      Code::GroupsUploadStart, PoolRecord,
                     ConfigurationRecord,         0};
constexpr int CodeCount = int(sizeof(Codes) / sizeof(Codes[0]));
constexpr int MaxFrames = 256;

struct Frame
{
    int code;
    QByteArray payload;
};

QList<Frame> framesOf(const QByteArray &input)
{
    QList<Frame> frames;
    int at = 0;
    while (at + 3 <= input.size() && frames.size() < MaxFrames) {
        const int code = Codes[quint8(input.at(at)) % CodeCount];
        const int length = quint8(input.at(at + 1)) | (quint8(input.at(at + 2)) << 8);
        frames.append({code, input.mid(at + 3, length)});
        at += 3 + length;
    }
    return frames;
}

// A record read from the dispatcher is sent back as its own text on an
// upload: that text must read to the same record.
template <class Record>
void readsBackToItself(const QByteArray &payload)
{
    Record record;
    if (!record.Unmarshall(payload))
        return;
    const QByteArray text = record.Marshall();
    Record again;
    fuzzCheck(again.Unmarshall(text));
    fuzzCheck(again.Marshall() == text);
}

} // namespace

ROVANE_FUZZ_TARGET(adminrecords)
{
    poolsModel pools;
    pools.beginDownload();
    int poolRecords = 0;
    for (const Frame &frame : framesOf(input)) {
        switch (frame.code) {
        case PoolRecord:
            poolRecords += pools.addReceivedRecord(frame.payload.split('\n')) ? 1 : 0;
            break;
        case ConfigurationRecord:
            readsBackToItself<RClientLib::RDispatcherConfiguration>(frame.payload);
            break;
        case Code::AccountsConfig: {
            // The settings go back on an upload as 24 lines, whatever came.
            QStringList settings;
            for (const QByteArray &field : frame.payload.split('\n'))
                settings << QString::fromUtf8(field);
            fuzzCheck(AccountsPayloads::settings(settings).count('\n') == 24);
            break;
        }
        case Code::UsersItem:
            readsBackToItself<RClientLib::RUser>(frame.payload);
            break;
        case Code::GroupsItem:
            readsBackToItself<RClientLib::RGroup>(frame.payload);
            break;
        default:
            break;
        }
    }
    pools.finishDownload();
    fuzzCheck(pools.rowCount() <= poolRecords);
    for (int row = 0; row < pools.rowCount(); ++row) {
        const QModelIndex pool = pools.index(row, 0);
        for (int column = 0; column < pools.columnCount(); ++column)
            (void)pools.data(pools.index(row, column), Qt::DisplayRole);
        for (int member = 0; member < pools.rowCount(pool); ++member)
            (void)pools.data(pools.index(member, 0, pool), Qt::DisplayRole);
    }
}
