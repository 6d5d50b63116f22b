#pragma once
// Membership of numbered groups and their member counts (service 28).
#include <cstdint>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTaskManager.h"

class bdGroup : public bdAllocatable {
public:
    explicit bdGroup(bdRemoteTaskManager *taskManager) : m_remoteTaskManager(taskManager) {}

    bdReference<bdRemoteTask> setGroups(bdReference<bdRemoteTask> &task, const uint32_t *groupIDs, uint32_t count);
    bdReference<bdRemoteTask> getGroupCounts(bdReference<bdRemoteTask> &task, const uint32_t *groupIDs,
                                             uint32_t count, bdGroupCount *results, uint32_t maxResults);

private:
    bdRemoteTaskManager *m_remoteTaskManager;
};
