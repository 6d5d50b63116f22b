#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

bool bdTaskCall::start(bdRemoteTaskManager *manager, bdReference<bdRemoteTask> &task,
                       bdReference<bdTaskByteBuffer> request, const char *channel)
{
    const bdLobbyErrorCode result = manager ? manager->startTask(task, request) : BD_START_TASK_FAILED;
    if (result == BD_NO_ERROR)
        return true;
    bdLogWarn(channel, "Failed to start task: Error %i", static_cast<int>(result));
    return false;
}
