// Pool snapshot files: a file that reads replaces the pools and writes back
// to a file that reads to the same pools; one that does not leaves the
// pools as they were.
#include "FuzzTarget.h"

#include <admin/poolSnapshot.h>
#include <admin/poolsModel.h>

#include <rclientlib/RPool.h>

#include <QBuffer>

namespace {

bool readSnapshot(const QByteArray &bytes, poolsModel &model, QString *reason)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return poolSnapshot::read(&buffer, &model, reason);
}

} // namespace

ROVANE_FUZZ_TARGET(poolsnapshot)
{
    poolsModel model;
    // One pool before, to see that a failed read keeps it.
    RClientLib::RPool before;
    before.setName("render");
    model.addReceivedPool(before);
    model.commitReceived();
    const RClientLib::RPools kept = model.shownPools();

    QString reason;
    if (!readSnapshot(input, model, &reason)) {
        fuzzCheck(!reason.isEmpty());
        fuzzCheck(model.shownPools() == kept);
        return;
    }
    // Every row and member the view would show.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex pool = model.index(row, 0);
        for (int column = 0; column < model.columnCount(); ++column)
            (void)model.data(model.index(row, column), Qt::DisplayRole);
        for (int member = 0; member < model.rowCount(pool); ++member)
            (void)model.data(model.index(member, 0, pool), Qt::DisplayRole);
    }
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    fuzzCheck(poolSnapshot::write(&written, model));
    written.close();
    poolsModel again;
    fuzzCheck(readSnapshot(written.data(), again, &reason));
    fuzzCheck(again.shownPools() == model.shownPools());
}
