#include "Nimbrel/bdLobby/bdGroup/bdGroup.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "groups";
static constexpr uint8_t SERVICE_ID = 28;
static constexpr uint8_t TASK_SET_GROUPS = 1;
static constexpr uint8_t TASK_GET_GROUP_COUNTS = 4;

bdReference<bdRemoteTask> bdGroup::setGroups(bdReference<bdRemoteTask> &task, const uint32_t *groupIDs,
                                             uint32_t count)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return bdTaskCall::writeUInt32Array(buffer, groupIDs, count);
    };
    bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_SET_GROUPS, LOG_CHANNEL,
                     writeParams);
    return task;
}

bdReference<bdRemoteTask> bdGroup::getGroupCounts(bdReference<bdRemoteTask> &task, const uint32_t *groupIDs,
                                                  uint32_t count, bdGroupCount *results, uint32_t maxResults)
{
    const auto writeParams = [&](bdByteBuffer &buffer) {
        return bdTaskCall::writeUInt32Array(buffer, groupIDs, count) && buffer.writeUInt32(maxResults);
    };
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_GET_GROUP_COUNTS,
                         LOG_CHANNEL, writeParams))
        task->setTaskResult(results, maxResults);
    return task;
}
