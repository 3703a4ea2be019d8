#pragma once

#include <QString>

class QIODevice;
class poolsModel;

// Pool snapshot files ("*.pxl"): the pools' fields and members, without ids
// or time rules.
namespace poolSnapshot {

// Writes every pool of the model in the model's order; false when the
// device refused a write.
bool write(QIODevice *device, const poolsModel &model);
// Replaces the model's pools with the file's, in file order. On failure
// the model is left as it was and the reason is set.
bool read(QIODevice *device, poolsModel *model, QString *reason = nullptr);

} // namespace poolSnapshot
