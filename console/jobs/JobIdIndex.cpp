/*
 * Draws the hash seed once per process from the system generator.
 */
#include "JobIdIndex.h"

#include <QRandomGenerator>

const quint64 JobIdIndex::s_seed = QRandomGenerator::system()->generate64();
