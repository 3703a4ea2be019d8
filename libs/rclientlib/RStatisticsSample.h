/*
 * Declares the statistics sample. Its 27 fields get ordinary getters and setters, while Marshall
 * and both Unmarshall overloads are virtual, so a subclass can replace the text form as a whole. A
 * virtual destructor, defined in the .cpp, goes with them, and two totals are computed from the
 * stored rates on each call rather than stored.
 */
#pragma once

#include "RRecord.h"

namespace RClientLib {

// One statistics sample of the dispatcher: bytes moved and current rates per
// kind of connection (render nodes, managements, notificators, web), the
// connection counts and the instance counts.
#define RCLIENTLIB_RSTATISTICSSAMPLE_FIELDS(F)                                                     \
    F(Time, SampleTime, sampleTime, 0)                                                            \
    F(UInt64, ManagementsInBytes, managementsInBytes, 0)                                          \
    F(UInt64, ManagementsOutBytes, managementsOutBytes, 0)                                        \
    F(UInt64, NodesInBytes, nodesInBytes, 0)                                                      \
    F(UInt64, NodesOutBytes, nodesOutBytes, 0)                                                    \
    F(UInt64, NotificatorsInBytes, notificatorsInBytes, 0)                                        \
    F(UInt64, NotificatorsOutBytes, notificatorsOutBytes, 0)                                      \
    F(UInt64, WebInBytes, webInBytes, 0)                                                          \
    F(UInt64, WebOutBytes, webOutBytes, 0)                                                        \
    F(Double, ManagementInKbs, managementInKbs, 0)                                                \
    F(Double, ManagementOutKbs, managementOutKbs, 0)                                              \
    F(Double, NodesInKbs, nodesInKbs, 0)                                                          \
    F(Double, NodesOutKbs, nodesOutKbs, 0)                                                        \
    F(Double, NotificatorsInKbs, notificatorsInKbs, 0)                                            \
    F(Double, NotificatorsOutKbs, notificatorsOutKbs, 0)                                          \
    F(Double, WebInKbs, webInKbs, 0)                                                              \
    F(Double, WebOutKbs, webOutKbs, 0)                                                            \
    F(Int, ConnectedNodes, connectedNodes, 0)                                                     \
    F(Int, ConnectedManagements, connectedManagements, 0)                                         \
    F(Int, ConnectedNotificators, connectedNotificators, 0)                                       \
    F(Int, ActiveWebSessions, activeWebSessions, 0)                                               \
    F(Int, ActiveWebConnections, activeWebConnections, 0)                                         \
    F(Int, ActiveWebSSLConnections, activeWebSSLConnections, 0)                                   \
    F(Int, UsedNodes, usedNodes, 0)                                                               \
    F(Int, PausedNodes, pausedNodes, 0)                                                           \
    F(Int, IdleNodes, idleNodes, 0)                                                               \
    F(Int, UnavailableNodes, unavailableNodes, 0)

// Deleting a subclass through a pointer to this class runs the subclass destructor, because the
// destructor is virtual.
class RStatisticsSample
{
    // Non-virtual accessors leave only the text form below open to override, and the generated
    // Marshall still reads the fields through these getters.
    RCLIENTLIB_FIELDS(RStatisticsSample, RCLIENTLIB_RSTATISTICSSAMPLE_FIELDS)
    RCLIENTLIB_TEXT_FORM(virtual)

public:
    // Declaring the copy constructor removes the implicit default constructor, so it is defaulted
    // again here; a default sample has every field at zero.
    RStatisticsSample() = default;
    // Copies are declared explicitly because the user-declared destructor suppresses implicit
    // moves, so moving a sample copies it.
    RStatisticsSample(const RStatisticsSample &) = default;
    RStatisticsSample &operator=(const RStatisticsSample &) = default;
    // Virtual because the text form is virtual; it is defined out of line in
    // RStatisticsSample.cpp.
    virtual ~RStatisticsSample();

    // The total rates are the sums of the four partial rates; not stored.
    double getTotalInKbs() const;
    // The same sum for the outbound rates; neither total is among the fields, so neither is
    // marshalled, compared or set by Unmarshall.
    double getTotalOutKbs() const;
};

} // namespace RClientLib
