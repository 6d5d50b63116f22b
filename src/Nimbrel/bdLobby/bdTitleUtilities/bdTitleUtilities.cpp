/*
 * Asks the service for its time with a request that has no parameters, and attaches the caller's
 * bdTimeStamp to the task once the call has succeeded.
 */
#include "Nimbrel/bdLobby/bdTitleUtilities/bdTitleUtilities.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "title utilities";
static constexpr uint8_t SERVICE_ID = 12;
static constexpr uint8_t TASK_GET_SERVER_TIME = 6;

bdReference<bdRemoteTask> bdTitleUtilities::getServerTime(bdReference<bdRemoteTask> &task, bdTimeStamp *result)
{
    // Returning true reports that writing succeeded, although there was nothing to write.
    const auto writeParams = [](bdByteBuffer &) { return true; };
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::SLACK, SERVICE_ID, TASK_GET_SERVER_TIME, LOG_CHANNEL,
                         writeParams))
        task->setTaskResult(result, 1);
    return task;
}
