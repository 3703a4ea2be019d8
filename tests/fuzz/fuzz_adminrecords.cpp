// The records of the administration as the console reads them from the
// dispatcher: the accounts exchange (directory settings, users, groups, the
// replies to a directory update), the pools' records into the pools model,
// and the dispatcher's configuration record. What the console took in is
// sent back on an upload as records that read to the same accounts.
//
// Input: frames of one byte choosing the code, two bytes of length
// (little-endian) and the payload.
#include "FuzzTarget.h"

#include <admin/accountsTransfer.h>
#include <admin/adminSession.h>
#include <admin/poolsModel.h>

#include <rclientlib/RDispatcherConfiguration.h>

namespace {

using Transfer = accountsTransfer;

class RecordingSession : public adminSession
{
public:
    bool sendRequest(int code, const QByteArray &payload) override
    {
        sent.append({code, payload});
        return true;
    }
    unsigned long long rights() const override { return ~0ULL; }
    bool isOnline() const override { return true; }
    QList<QPair<int, QByteArray>> sent;
};

// Codes the console reads, and two of its own for the pools' records and
// the configuration record.
constexpr int PoolRecord = -1;
constexpr int ConfigurationRecord = -2;
const int Codes[] = {Transfer::DirectorySettings, Transfer::UsersBegin,   Transfer::UserItem,
                     Transfer::UsersEnd,          Transfer::GroupsBegin,  Transfer::GroupItem,
                     Transfer::GroupsEnd,         Transfer::UpdateResult, Transfer::UpdateRunning,
                     Transfer::UpdateFailed,      Transfer::UsersAck,     Transfer::GroupsAck,
                     Transfer::ReadyForUsers,     Transfer::ReadyForGroups, PoolRecord,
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

// An upload of what was downloaded: every user and group goes out as a
// record that reads back to itself.
void uploadAgain(const Transfer &downloaded)
{
    RecordingSession session;
    Transfer upload(&session);
    const QList<RClientLib::RUser> users = downloaded.users();
    const QList<RClientLib::RGroup> groups = downloaded.groups();
    upload.startUpload(users, groups, downloaded.directorySettings());
    fuzzCheck(!session.sent.isEmpty() && session.sent.first().first == Transfer::StartUpload);
    fuzzCheck(session.sent.first().second.count('\n') == 24);
    upload.handleMessage(Transfer::ReadyForUsers, QByteArray());
    for (int i = 0; i <= users.size(); ++i)
        upload.handleMessage(Transfer::UsersAck, QByteArray());
    upload.handleMessage(Transfer::ReadyForGroups, QByteArray());
    for (int i = 0; i <= groups.size(); ++i)
        upload.handleMessage(Transfer::GroupsAck, QByteArray());
    int user = 0, group = 0;
    for (const auto &message : qAsConst(session.sent)) {
        if (message.first == Transfer::UserItem) {
            fuzzCheck(user < users.size());
            fuzzCheck(message.second == users.at(user++).Marshall());
            RClientLib::RUser read;
            fuzzCheck(read.Unmarshall(message.second));
            fuzzCheck(read.Marshall() == message.second);
        } else if (message.first == Transfer::GroupItem) {
            fuzzCheck(group < groups.size());
            fuzzCheck(message.second == groups.at(group++).Marshall());
            RClientLib::RGroup read;
            fuzzCheck(read.Unmarshall(message.second));
            fuzzCheck(read.Marshall() == message.second);
        }
    }
    fuzzCheck(user == users.size() && group == groups.size());
}

} // namespace

ROVANE_FUZZ_TARGET(adminrecords)
{
    RecordingSession session;
    Transfer download(&session);
    download.startDownload();
    poolsModel pools;
    pools.beginDownload();
    int poolRecords = 0;
    for (const Frame &frame : framesOf(input)) {
        if (frame.code == PoolRecord) {
            poolRecords += pools.addReceivedRecord(frame.payload.split('\n')) ? 1 : 0;
        } else if (frame.code == ConfigurationRecord) {
            RClientLib::RDispatcherConfiguration configuration;
            if (configuration.Unmarshall(frame.payload)) {
                const QByteArray text = configuration.Marshall();
                RClientLib::RDispatcherConfiguration again;
                fuzzCheck(again.Unmarshall(text));
                fuzzCheck(again.Marshall() == text);
            }
        } else {
            const bool mine = download.handleMessage(frame.code, frame.payload);
            fuzzCheck(mine == (frame.code != 0));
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
    uploadAgain(download);
}
