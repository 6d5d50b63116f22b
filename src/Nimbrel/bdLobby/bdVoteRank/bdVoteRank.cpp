/*
 * Sends ratings as remote tasks and splits a vote total into likes and dislikes. Both submit
 * methods pass their task number and records to the submit template, which builds the request and
 * starts it itself. getLikesAndDislikes is plain arithmetic and sends nothing.
 */
#include "Nimbrel/bdLobby/bdVoteRank/bdVoteRank.h"

#include <cmath>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr uint8_t SERVICE_ID = 55;
static constexpr uint8_t TASK_SUBMIT_RATINGS = 1;
static constexpr uint8_t TASK_SUBMIT_CATEGORIZED_RATINGS = 2;

// The ratings go without a count, each record as it serialises itself.
template <class Rating>
bdReference<bdRemoteTask> bdVoteRank::submit(bdReference<bdRemoteTask> &task, uint8_t taskID, const Rating *ratings,
                                             uint32_t count)
{
    // Emptied first, so that a failed write or a missing manager returns no earlier task.
    task.release();
    bool written = false;
    const auto writeParams = [&](bdByteBuffer &buffer) {
        bool ok = ratings || count == 0;
        for (uint32_t i = 0; ok && i < count; ++i)
            ok = ratings[i].serialize(buffer);
        return ok;
    };
    const bdReference<bdTaskByteBuffer> request =
        bdTaskCall::build(bdTaskCall::MEASURED, SERVICE_ID, taskID, writeParams, &written);
    // The request is started only if all the ratings were written, so a partly filled one is never
    // sent.
    if (written && m_remoteTaskManager)
        m_remoteTaskManager->startTask(task, request);
    return task;
}

bdReference<bdRemoteTask> bdVoteRank::submitRatings(bdReference<bdRemoteTask> &task, const bdRatingInfo *ratings,
                                                    uint32_t count)
{
    return submit(task, TASK_SUBMIT_RATINGS, ratings, count);
}

bdReference<bdRemoteTask> bdVoteRank::submitCategorizedRatings(bdReference<bdRemoteTask> &task,
                                                               const bdCategorizedRatingInfo *ratings, uint32_t count)
{
    return submit(task, TASK_SUBMIT_CATEGORIZED_RATINGS, ratings, count);
}

bool bdVoteRank::getLikesAndDislikes(const bdVoteRankStatsInfo *info, int *likes, int *dislikes)
{
    // Without a record the two outputs are left untouched.
    if (!info)
        return false;
    const uint32_t total = info->m_numVotes;
    // Adding 0.5 before floor rounds to the nearest whole number. 7 votes with a rating of 714
    // give 4.998 + 0.5 = 5.498, so 5 likes; the dislikes are the remaining 2, which keeps the sum
    // equal to the total.
    const float share = static_cast<float>(total * info->m_rating) / 1000.0f + 0.5f;
    *likes = static_cast<int>(std::floor(share));
    *dislikes = static_cast<int>(total) - *likes;
    return true;
}
