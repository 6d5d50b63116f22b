#pragma once
// League teams and subdivisions (service 81) and league leaderboards (service 82).
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdLeague : public bdAllocatable {
public:
    explicit bdLeague(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    bdReference<bdRemoteTask> getTeamID(bdReference<bdRemoteTask> &task, const uint64_t *memberIDs,
                                        uint32_t memberCount, bdGenericLeagueID *result);
    bdReference<bdRemoteTask> getTeamIDsForUser(bdReference<bdRemoteTask> &task, uint64_t userID, uint8_t value8,
                                                uint32_t value32, bdLeagueUserTeamResult *results,
                                                uint32_t maxResults);
    bdReference<bdRemoteTask> getTeamInfos(bdReference<bdRemoteTask> &task, const uint64_t *teamIDs, uint32_t count,
                                           bdLeagueTeamInfo *results);
    bdReference<bdRemoteTask> getTeamMemberInfos(bdReference<bdRemoteTask> &task, const uint64_t *teamIDs,
                                                 uint32_t count, bdLeagueTeamMemberInfo *results);
    bdReference<bdRemoteTask> getSubdivisionInfos(bdReference<bdRemoteTask> &task, const uint64_t *subdivisionIDs,
                                                  uint32_t count, bdLeagueSubdivisionInfo *results);
    bdReference<bdRemoteTask> getTeamSubdivisionHistory(bdReference<bdRemoteTask> &task, uint64_t teamID,
                                                        uint64_t value, const uint64_t *ids, uint32_t count,
                                                        bdLeagueSubdivisionHistoryResult *results);
    bdReference<bdRemoteTask> readStatsByRank(bdReference<bdRemoteTask> &task, uint64_t subdivisionID,
                                              uint32_t firstRank, bdLeagueStatsInfo *results, uint32_t maxResults);
    bdReference<bdRemoteTask> readStatsByPivot(bdReference<bdRemoteTask> &task, uint64_t subdivisionID,
                                               uint64_t pivotTeamID, bdLeagueStatsInfo *results, uint32_t maxResults);

private:
    // Starts the task and registers its results; the reference stays empty when it did not start.
    template <class Writer>
    bdReference<bdRemoteTask> call(bdReference<bdRemoteTask> &task, uint8_t serviceID, uint8_t taskID,
                                   const Writer &writeParams, bdTaskResult *results, uint32_t capacity);

    bdRemoteTaskManager *m_remoteTaskManager;
};
