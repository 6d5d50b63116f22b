/*
 * Builds three leaderboard requests, one that writes rows and two that read them, and sends them
 * through bdTaskCall::call. Each method packs its parameters in a writeParams lambda whose chained
 * writes stop at the first one that fails. The two reads attach the caller's records to the task
 * only after the call has succeeded. The methods return the task reference they were given and no
 * separate status.
 */
#include "Nimbrel/bdLobby/bdStats/bdStats.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "stats";
static constexpr uint8_t SERVICE_ID = 4;
static constexpr uint8_t TASK_WRITE_STATS = 1;
static constexpr uint8_t TASK_READ_STATS_BY_RANK = 4;
static constexpr uint8_t TASK_READ_STATS_BY_LEADERBOARDS_AND_ENTITIES = 11;
static constexpr uint32_t READ_STATS_BY_RANK_CAPACITY = 83;

bdReference<bdRemoteTask> bdStats::writeStats(bdReference<bdRemoteTask> &task, bdStatsInfo *const *rows,
                                              uint32_t count)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // A null array is accepted only with a count of 0; otherwise the request fails before a
        // row is written.
        bool written = rows || count == 0;
        // No row count goes in front of the rows. A null row or a row that fails to serialize ends
        // the loop and fails the whole request.
        for (uint32_t i = 0; written && i < count; ++i)
            written = rows[i] && rows[i]->serialize(buffer);
        return written;
    };
    bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_WRITE_STATS, LOG_CHANNEL,
                     writeParams);
    return task;
}

bdReference<bdRemoteTask> bdStats::readStatsByRank(bdReference<bdRemoteTask> &task, uint32_t leaderboardID,
                                                   uint64_t firstRank, bdStatsInfo *results, uint32_t maxResults)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // maxResults is sent as the row limit and is also the record count given to the task
        // below, so results must hold at least that many records.
        return buffer.writeUInt32(leaderboardID) && buffer.writeUInt64(firstRank) && buffer.writeUInt32(maxResults);
    };
    if (bdTaskCall::call(m_remoteTaskManager, task, READ_STATS_BY_RANK_CAPACITY, SERVICE_ID, TASK_READ_STATS_BY_RANK,
                         LOG_CHANNEL, writeParams))
        task->setTaskResult(results, maxResults);
    return task;
}

// Rows of one request are read into records of one class.
static bool bdStats_StatsRecordsMatch(bdStatsInfoEx *const *results, uint32_t leaderboardCount)
{
    // Comparing neighbours is enough: if each pair has equal sizes, all the sizes are equal. A
    // null row or null stats record in a pair counts as a mismatch.
    for (uint32_t j = 1; j < leaderboardCount; ++j) {
        const bdStatsInfo *previous = results[j - 1] ? results[j - 1]->getStatsInfo() : nullptr;
        const bdStatsInfo *current = results[j] ? results[j]->getStatsInfo() : nullptr;
        if (!previous || !current || previous->sizeOf() != current->sizeOf())
            return false;
    }
    return true;
}

bdReference<bdRemoteTask> bdStats::readStatsByLeaderboardIDsAndEntityIDs(
    bdReference<bdRemoteTask> &task, const uint64_t *entityIDs, const uint32_t *leaderboardIDs,
    bdStatsInfoEx **results, uint32_t leaderboardCount, uint32_t entityCount)
{
    // Released first, so that the early returns below hand back an empty task and not one left
    // from an earlier request.
    task.release();
    if (leaderboardCount > 0 && (!results || !bdStats_StatsRecordsMatch(results, leaderboardCount))) {
        bdLogError(LOG_CHANNEL, "Error: StatsInfo objects do not match.");
        return task;
    }
    const auto writeParams = [&](bdByteBuffer &buffer) {
        // Each list follows its own count: entity count, entity ids, leaderboard count,
        // leaderboard ids. A null list passes only when its count is 0.
        bool written = (entityIDs || entityCount == 0) && (leaderboardIDs || leaderboardCount == 0) &&
                       buffer.writeUInt32(entityCount);
        for (uint32_t i = 0; written && i < entityCount; ++i)
            written = buffer.writeUInt64(entityIDs[i]);
        written = written && buffer.writeUInt32(leaderboardCount);
        for (uint32_t j = 0; written && j < leaderboardCount; ++j)
            written = buffer.writeUInt32(leaderboardIDs[j]);
        return written;
    };
    // A leaderboard id takes 5 bytes with its tag and an entity id 9, so 2 leaderboards and 10
    // entities need 10 + 90 = 100 bytes plus SLACK. The sum is 64-bit so that large counts cannot
    // wrap to a small capacity; a sum above UINT32_MAX is not sent.
    const uint64_t capacity = 5ull * leaderboardCount + 9ull * entityCount + bdTaskCall::SLACK;
    if (capacity <= UINT32_MAX &&
        bdTaskCall::call(m_remoteTaskManager, task, static_cast<uint32_t>(capacity), SERVICE_ID,
                         TASK_READ_STATS_BY_LEADERBOARDS_AND_ENTITIES, LOG_CHANNEL, writeParams))
        task->setTaskResultList(reinterpret_cast<bdTaskResult **>(results), leaderboardCount * entityCount);
    return task;
}
