/*
 * Declares the leaderboard interface, which turns rows, ranks and id lists into remote tasks. The
 * calls share nothing but the task manager pointer, so they need no order among themselves.
 */
#pragma once
// Leaderboard writes and reads (service 4).
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"

class bdStats : public bdAllocatable {
public:
    explicit bdStats(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    // Each row writes itself, so a null row fails the whole request.
    bdReference<bdRemoteTask> writeStats(bdReference<bdRemoteTask> &task, bdStatsInfo *const *rows, uint32_t count);
    // results must point to an array of maxResults records, since that count is passed on with the
    // pointer.
    bdReference<bdRemoteTask> readStatsByRank(bdReference<bdRemoteTask> &task, uint32_t leaderboardID,
                                              uint64_t firstRank, bdStatsInfo *results, uint32_t maxResults);
    // results holds leaderboardCount x entityCount rows; the stats records of the first
    // leaderboardCount rows must be of one size.
    bdReference<bdRemoteTask> readStatsByLeaderboardIDsAndEntityIDs(bdReference<bdRemoteTask> &task,
                                                                    const uint64_t *entityIDs,
                                                                    const uint32_t *leaderboardIDs,
                                                                    bdStatsInfoEx **results, uint32_t leaderboardCount,
                                                                    uint32_t entityCount);

private:
    // Borrowed: nothing here frees it, so the manager must outlive this object.
    bdRemoteTaskManager *m_remoteTaskManager;
};
