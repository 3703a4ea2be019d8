/*
 * Defines the lcNodes logging category that the nodes code logs to.
 */
#include "NodesLog.h"

Q_LOGGING_CATEGORY(lcNodes, "rovane.nodes")
