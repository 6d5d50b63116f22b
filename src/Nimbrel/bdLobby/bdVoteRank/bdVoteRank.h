#pragma once
// Likes and dislikes of user content (service 55).
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdVoteRank : public bdAllocatable {
public:
    explicit bdVoteRank(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    bdReference<bdRemoteTask> submitRatings(bdReference<bdRemoteTask> &task, const bdRatingInfo *ratings,
                                            uint32_t count);
    bdReference<bdRemoteTask> submitCategorizedRatings(bdReference<bdRemoteTask> &task,
                                                       const bdCategorizedRatingInfo *ratings, uint32_t count);
    // The record's votes split by its rating in thousandths, rounded to the nearest like.
    static bool getLikesAndDislikes(const bdVoteRankStatsInfo *info, int *likes, int *dislikes);

private:
    template <class Rating>
    bdReference<bdRemoteTask> submit(bdReference<bdRemoteTask> &task, uint8_t taskID, const Rating *ratings,
                                     uint32_t count);

    bdRemoteTaskManager *m_remoteTaskManager;
};
