#include "Nimbrel/bdLobby/bdDML/bdDML.h"

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdTaskCall.h"

static constexpr const char *LOG_CHANNEL = "dml";
static constexpr uint8_t SERVICE_ID = 27;
static constexpr uint8_t TASK_RECORD_IP = 1;
static constexpr uint8_t TASK_GET_HIERARCHICAL_DATA = 3;

bdReference<bdRemoteTask> bdDML::recordIP(bdReference<bdRemoteTask> &task, uint32_t ip)
{
    const auto writeParams = [&](bdByteBuffer &buffer) { return buffer.writeUInt32(ip); };
    char failure[64];
    snprintf(failure, sizeof(failure), "Failed to write ip addr %u into buffer", ip);
    bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_RECORD_IP, LOG_CHANNEL,
                     writeParams, failure);
    return task;
}

bdReference<bdRemoteTask> bdDML::getUserHierarchicalData(bdReference<bdRemoteTask> &task,
                                                         bdDMLHierarchicalInfo *result)
{
    const auto writeParams = [](bdByteBuffer &) { return true; };
    if (bdTaskCall::call(m_remoteTaskManager, task, bdTaskCall::MEASURED, SERVICE_ID, TASK_GET_HIERARCHICAL_DATA,
                         LOG_CHANNEL, writeParams))
        task->setTaskResult(result, 1);
    return task;
}
