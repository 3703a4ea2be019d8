#pragma once

#include <QModelIndex>

class job;

// The job behind an index of a queue view: the index is mapped through
// every proxy to the jobs model, whose indexes carry the job. Null for the
// root and for indexes of other models.
job *jobOfIndex(const QModelIndex &index);
