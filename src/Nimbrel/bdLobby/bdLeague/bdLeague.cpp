#include "Nimbrel/bdLobby/bdLeague/bdLeague.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "league";
static constexpr uint8_t LEAGUE_SERVICE_ID = 81;
static constexpr uint8_t LEAGUE_STATS_SERVICE_ID = 82;
static constexpr uint8_t TASK_GET_TEAM_ID = 1;
static constexpr uint8_t TASK_GET_TEAM_IDS_FOR_USER = 2;
static constexpr uint8_t TASK_GET_TEAM_INFOS = 6;
static constexpr uint8_t TASK_GET_TEAM_MEMBER_INFOS = 8;
static constexpr uint8_t TASK_GET_SUBDIVISION_INFOS = 20;
static constexpr uint8_t TASK_GET_TEAM_SUBDIVISION_HISTORY = 21;
static constexpr uint8_t TASK_READ_STATS_BY_RANK = 3;
static constexpr uint8_t TASK_READ_STATS_BY_PIVOT = 4;

template <class Writer>
bdReference<bdRemoteTask> bdLeague::call(bdReference<bdRemoteTask> &task, uint8_t serviceID, uint8_t taskID,
                                         const Writer &writeParams, bdTaskResult *results, uint32_t capacity)
{
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, serviceID, taskID, LOG_CHANNEL,
                         writeParams))
        task->setTaskResult(results, capacity);
    return task;
}

bdReference<bdRemoteTask> bdLeague::getTeamID(bdReference<bdRemoteTask> &task, const uint64_t *memberIDs,
                                              uint32_t memberCount, bdGenericLeagueID *result)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return bdTaskCall::writeUInt64Array(buffer, memberIDs, memberCount);
    };
    return call(task, LEAGUE_SERVICE_ID, TASK_GET_TEAM_ID, writeParams, result, 1);
}

bdReference<bdRemoteTask> bdLeague::getTeamIDsForUser(bdReference<bdRemoteTask> &task, uint64_t userID,
                                                      uint8_t value8, uint32_t value32,
                                                      bdLeagueUserTeamResult *results, uint32_t maxResults)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(userID) && buffer.writeUInt8(value8) && buffer.writeUInt32(value32) &&
               buffer.writeUInt32(maxResults);
    };
    return call(task, LEAGUE_SERVICE_ID, TASK_GET_TEAM_IDS_FOR_USER, writeParams, results, maxResults);
}

bdReference<bdRemoteTask> bdLeague::getTeamInfos(bdReference<bdRemoteTask> &task, const uint64_t *teamIDs,
                                                 uint32_t count, bdLeagueTeamInfo *results)
{
    const auto writeParams = [&](bdByteBuffer &buffer) { return bdTaskCall::writeUInt64Array(buffer, teamIDs, count); };
    return call(task, LEAGUE_SERVICE_ID, TASK_GET_TEAM_INFOS, writeParams, results, count);
}

bdReference<bdRemoteTask> bdLeague::getTeamMemberInfos(bdReference<bdRemoteTask> &task, const uint64_t *teamIDs,
                                                       uint32_t count, bdLeagueTeamMemberInfo *results)
{
    const auto writeParams = [&](bdByteBuffer &buffer) { return bdTaskCall::writeUInt64Array(buffer, teamIDs, count); };
    return call(task, LEAGUE_SERVICE_ID, TASK_GET_TEAM_MEMBER_INFOS, writeParams, results, count);
}

bdReference<bdRemoteTask> bdLeague::getSubdivisionInfos(bdReference<bdRemoteTask> &task,
                                                        const uint64_t *subdivisionIDs, uint32_t count,
                                                        bdLeagueSubdivisionInfo *results)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return bdTaskCall::writeUInt64Array(buffer, subdivisionIDs, count);
    };
    return call(task, LEAGUE_SERVICE_ID, TASK_GET_SUBDIVISION_INFOS, writeParams, results, count);
}

bdReference<bdRemoteTask> bdLeague::getTeamSubdivisionHistory(bdReference<bdRemoteTask> &task, uint64_t teamID,
                                                              uint64_t value, const uint64_t *ids, uint32_t count,
                                                              bdLeagueSubdivisionHistoryResult *results)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(teamID) && buffer.writeUInt64(value) &&
               bdTaskCall::writeUInt64Array(buffer, ids, count);
    };
    return call(task, LEAGUE_SERVICE_ID, TASK_GET_TEAM_SUBDIVISION_HISTORY, writeParams, results, count);
}

bdReference<bdRemoteTask> bdLeague::readStatsByRank(bdReference<bdRemoteTask> &task, uint64_t subdivisionID,
                                                    uint32_t firstRank, bdLeagueStatsInfo *results,
                                                    uint32_t maxResults)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(subdivisionID) && buffer.writeUInt32(firstRank) && buffer.writeUInt32(maxResults);
    };
    return call(task, LEAGUE_STATS_SERVICE_ID, TASK_READ_STATS_BY_RANK, writeParams, results, maxResults);
}

bdReference<bdRemoteTask> bdLeague::readStatsByPivot(bdReference<bdRemoteTask> &task, uint64_t subdivisionID,
                                                     uint64_t pivotTeamID, bdLeagueStatsInfo *results,
                                                     uint32_t maxResults)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return buffer.writeUInt64(subdivisionID) && buffer.writeUInt64(pivotTeamID) && buffer.writeUInt32(maxResults);
    };
    return call(task, LEAGUE_STATS_SERVICE_ID, TASK_READ_STATS_BY_PIVOT, writeParams, results, maxResults);
}
