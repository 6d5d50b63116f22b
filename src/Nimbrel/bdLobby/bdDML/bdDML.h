#pragma once
// The caller's network location (service 27): recording its address and reading where it is.
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdDML : public bdAllocatable {
public:
    explicit bdDML(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    bdReference<bdRemoteTask> recordIP(bdReference<bdRemoteTask> &task, uint32_t ip);
    bdReference<bdRemoteTask> getUserHierarchicalData(bdReference<bdRemoteTask> &task,
                                                      bdDMLHierarchicalInfo *result);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
};
